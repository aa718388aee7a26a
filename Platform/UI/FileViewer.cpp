/*
 * Asks for the selection over D-Bus first and falls back to opening a folder when no such service
 * is registered or the message cannot be sent.
 */
#include "FileViewer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace Platform::FileViewer {

void activateSelecting(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        QStringList items;
        for (const QUrl& url : urls)
            items.append(url.toString());
        call << items << QString();
        // send() does not wait for a reply: true means the call was queued, not that the items
        // were shown.
        if (bus.send(call))
            return;
    }
    // For a first item /a/b.txt this opens /a.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(urls.first().toLocalFile()).path()));
}

} // namespace Platform::FileViewer
