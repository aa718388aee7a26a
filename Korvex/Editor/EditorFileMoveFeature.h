#pragma once

#include <QObject>

class EditorViewController;

// Keeps the documents of one editor on their files when the program renames or
// trashes files for the user (FileMoveNotifications): a renamed file's tabs take
// its new name, also when a folder that holds it was renamed; a trashed file's
// tabs say so, and autosave leaves the file deleted until the user saves. A
// child of its editor.
class EditorFileMoveFeature : public QObject {
    Q_OBJECT
public:
    explicit EditorFileMoveFeature(EditorViewController& editor);

    void itemDidMove(const QString& from, const QString& to);
    void itemDidMoveToTrash(const QString& path);

private:
    // Tabs, title and file watchers show the documents as they are now. Every
    // editor refreshes, since another one may already have moved a shared document.
    void refresh();

    EditorViewController& m_editor;
};
