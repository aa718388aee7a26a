#include "FileSystemWatcher.h"

#include <Platform/Foundation/Dispatch.h>

#include <QFileSystemWatcher>
#include <QPointer>

FileSystemWatcher::FileSystemWatcher(QUrl url, std::function<void()> onChange)
    : url(std::move(url))
    , onChange(std::move(onChange))
{
}

FileSystemWatcher::~FileSystemWatcher() = default;

void FileSystemWatcher::start()
{
    if (m_source)
        return;
    auto source = std::make_unique<QFileSystemWatcher>();
    if (!source->addPath(url.toLocalFile()))
        return;
    connect(source.get(), &QFileSystemWatcher::fileChanged, this, [this] { fileEvent(); });
    m_source = std::move(source);
}

void FileSystemWatcher::fileEvent()
{
    if (onChange)
        onChange();
    // inotify drops the watch of a deleted or renamed-over file.
    if (m_source && !m_source->files().contains(url.toLocalFile()))
        restartAfterReplacement();
}

void FileSystemWatcher::restartAfterReplacement()
{
    if (m_isRestarting)
        return;
    m_isRestarting = true;
    cancel();
    Platform::Dispatch::mainAsyncAfter(0.3, [self = QPointer<FileSystemWatcher>(this)] {
        if (!self)
            return;
        self->m_isRestarting = false;
        self->start();
    });
}

void FileSystemWatcher::cancel()
{
    if (!m_source)
        return;
    // Deleting the source from inside its own signal is not allowed.
    m_source.release()->deleteLater();
}

bool FileSystemWatcher::isWatching() const
{
    return m_source != nullptr;
}
