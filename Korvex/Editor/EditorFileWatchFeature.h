#pragma once

#include <Korvex/Documents/FileVersion.h>
#include <Platform/Foundation/Dispatch.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>

class Document;
class EditorViewController;
class FileSystemWatcher;
class QTimer;

// Noticing changes that other programs make to the files of one editor window:
// a watcher per file of the window's documents, a check every ten seconds should
// a watcher miss one, and the question "reload or keep mine?" for a modified
// document whose file changed. An unmodified document is read again silently.
// Starts when the window first shows, follows the documents shown and saved,
// stops when the window closes. "Decide later" puts the question off until the
// file changes on disk again or the user comes back to the document's tab;
// meanwhile the file is written by no autosave, and a save asks again.
// A file that another program renamed, moved or deleted is told to the window
// as the program's own rename and delete are (FileMoveNotifications): the tab
// follows a rename within the file's folder, any other loss marks the document
// as deleted, so that autosave never writes the old name again. A child of its
// editor.
class EditorFileWatchFeature : public QObject {
    Q_OBJECT
public:
    explicit EditorFileWatchFeature(EditorViewController& editor);
    ~EditorFileWatchFeature() override;

    // Starts the watchers and the fallback timer once.
    void start();
    void stop();
    // A watcher for each local file of the window (new ones only, unless forced).
    void refresh(bool force);
    // A check `seconds` from now, replacing one pending.
    void scheduleCheck(double seconds = 0.15);
    void checkForExternalChanges();
    // Asks about a modified document whose file changed, when its window is the
    // key window of the active application.
    void resolveIfNeeded(const std::shared_ptr<Document>& document);

    // No check runs for a while after the editor itself wrote a file.
    void suppressChecks(int seconds);
    void clearSuppression() { m_suppressUntil = {}; }
    // True while the reload question is open (autosave then writes recovery copies only).
    bool isPrompting() const { return m_isPrompting; }
    const std::map<QUuid, std::unique_ptr<FileSystemWatcher>>& watchers() const { return m_watchers; }

    // Stands for the platform's "the application is active"; tests pin it.
    std::function<bool()> applicationIsActive;

private:
    // Whether the document's file is gone from its place. Seen gone at two
    // checks in a row (a program that saves by moving the old file aside leaves
    // the name empty for a moment), it is announced as renamed or deleted.
    bool noticeVanishedFile(const std::shared_ptr<Document>& document);

    EditorViewController& m_editor;
    QPointer<QTimer> m_fallbackTimer;
    std::map<QUuid, std::unique_ptr<FileSystemWatcher>> m_watchers;
    QSet<QUuid> m_firedTabs;  // tabs whose watcher reported since the last check
    QSet<QUuid> m_goneTabs;   // tabs whose file the last check found gone
    // Tabs whose question was put off, with the version of their file then.
    std::map<QUuid, std::optional<FileVersion>> m_putOff;
    Platform::Dispatch::WorkItemPtr m_checkWorkItem;
    bool m_isPrompting = false;
    QDateTime m_suppressUntil;  // invalid: the distant past
};
