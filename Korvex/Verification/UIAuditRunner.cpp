/*
 * Runs the audit: settles on a folder, puts settings, recent items and stores under guards, and
 * hands the tour a delegate and the folder. The guards are named locals because they must outlive
 * the tour; destruction in reverse order ends the tour first and releases the settings guard last.
 */
#include "UIAuditRunner.h"

#include "IsolatedSettings.h"
#include "SavedDefaults.h"
#include "ScratchStores.h"
#include "UIAuditTour.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/Documents/RecentItemsManager.h>

#include <Platform/Foundation/Bundle.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool UIAuditRunner::run(const QUrl& outputDirectory)
{
    const IsolatedSettings settings;
    const QString requested = outputDirectory.toLocalFile();
    log(QStringLiteral("start ") + requested);
    const QString out = usableOutputFolder(requested);
    log(QStringLiteral("output ") + out);
    const QDir session(QDir(out).filePath(QStringLiteral(".session")));
    QDir().mkpath(session.path());

    // Whatever the tour's windows save goes into the output folder, never over the
    // user's session or recovery copies; everything is put back when the tour ends,
    // also after a failed one.
    const SavedDefaults recentItems({RecentItemsManager::documentsKey, RecentItemsManager::workspaceKey});
    const ScratchStores stores(session.path());

    // The tour keeps a reference to one of these two, so the local delegate is declared before the
    // tour and outlives it.
    AppDelegate* delegate = AppDelegate::shared();
    AppDelegate fallback;
    UIAuditTour tour(delegate ? *delegate : fallback, out);
    return tour.run();
}

QString UIAuditRunner::usableOutputFolder(const QString& requested)
{
    // A URL that is not a local file gives an empty path and goes straight to the temporary
    // folder. Otherwise the folder is judged by its state after mkpath, not by mkpath's result.
    if (!requested.isEmpty()) {
        QDir().mkpath(requested);
        const QFileInfo info(requested);
        if (info.isDir() && info.isWritable())
            return info.absoluteFilePath();
    }
    const QString fallback = QDir(Platform::StandardLocations::temporaryDirectory())
                                 .filePath(QStringLiteral("KorvexUI-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(fallback);
    return fallback;
}
