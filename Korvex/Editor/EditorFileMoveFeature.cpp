#include "EditorFileMoveFeature.h"

#include "EditorFeatures.h"
#include "EditorFileWatchFeature.h"
#include "EditorViewController.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/FileMoveNotifications.h>

#include <Platform/Foundation/NotificationCenter.h>

#include <QPointer>

EditorFileMoveFeature::EditorFileMoveFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    auto& center = Platform::NotificationCenter::defaultCenter();
    QPointer<EditorFileMoveFeature> self(this);
    center.addObserver(FileMoveNotifications::itemDidMove, this, [self](const Platform::Notification& note) {
        if (self)
            self->itemDidMove(note.userInfo.value(QStringLiteral("from")).toString(),
                              note.userInfo.value(QStringLiteral("to")).toString());
    });
    center.addObserver(FileMoveNotifications::itemDidMoveToTrash, this, [self](const Platform::Notification& note) {
        if (self)
            self->itemDidMoveToTrash(note.userInfo.value(QStringLiteral("path")).toString());
    });
}

void EditorFileMoveFeature::itemDidMove(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    for (const std::shared_ptr<Document>& document : m_editor.windowDocuments()) {
        if (!document->fileURL || !document->fileURL->isLocalFile())
            continue;
        if (const auto moved = FileMoveNotifications::movedPath(document->fileURL->toLocalFile(), from, to))
            document->fileURL = QUrl::fromLocalFile(*moved);
    }
    refresh();
}

void EditorFileMoveFeature::itemDidMoveToTrash(const QString& path)
{
    if (path.isEmpty())
        return;
    for (const std::shared_ptr<Document>& document : m_editor.windowDocuments()) {
        if (document->fileURL && document->fileURL->isLocalFile()
            && FileMoveNotifications::isAtOrInside(document->fileURL->toLocalFile(), path))
            document->fileWasDeleted = true;
    }
    refresh();
}

void EditorFileMoveFeature::refresh()
{
    for (const std::shared_ptr<Document>& document : m_editor.windowDocuments())
        m_editor.syncTabForPane(*document);
    m_editor.updateWindowTitle();
    EditorFeatures::of<EditorFileWatchFeature>(m_editor).refresh(false);
}
