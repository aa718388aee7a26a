#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QFileSystemWatcher;

// Watches one file through inotify and calls `onChange` on the main thread for
// every event. A file that another program replaces (write elsewhere, then
// rename over it, or delete and create) drops the watch; the watcher then
// starts again on the same path 0.3 s later.
class FileSystemWatcher : public QObject {
    Q_OBJECT
public:
    FileSystemWatcher(QUrl url, std::function<void()> onChange);
    ~FileSystemWatcher() override;

    const QUrl url;
    const std::function<void()> onChange;

    // Starts watching; nothing when already watching. A missing file is not watched.
    void start();
    void restartAfterReplacement();
    // Stops watching (the source is cancelled).
    void cancel();
    bool isWatching() const;
    bool isRestarting() const { return m_isRestarting; }

private:
    void fileEvent();

    std::unique_ptr<QFileSystemWatcher> m_source;
    bool m_isRestarting = false;
};
