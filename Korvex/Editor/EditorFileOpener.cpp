#include "EditorFileOpener.h"

#include "EditorChrome.h"
#include "EditorEvents.h"
#include "EditorViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/Foundation/Dispatch.h>

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <memory>

EditorFileOpener::EditorFileOpener(EditorViewController& editor)
    : EditorDocumentReader(&editor)
    , m_editor(editor)
{
    editor.chrome().addStatusOverride(this, [this] { return statusText(); });
    // A file still being read when the window closes is never shown.
    connect(editor.events(), &EditorEvents::closing, this, [this] {
        m_reads.clear();
        m_editor.updateStatusBar();
    });
}

void EditorFileOpener::read(const QUrl& url, Done done)
{
    const QString path = url.toLocalFile();
    if (QFileInfo(path).size() <= backgroundThreshold) {
        done(url, TextFileReader::read(path));
        return;
    }
    const quint64 id = ++m_nextID;
    m_reads.append(Read{.id = id, .url = url});
    m_editor.updateStatusBar();
    QPointer<EditorFileOpener> self(this);
    // The reading thread tells each whole percent once.
    auto told = std::make_shared<std::atomic<int>>(0);
    Platform::Dispatch::globalAsync([self, id, url, path, done = std::move(done), told]() mutable {
        const auto progress = [self, id, told](double share) {
            const int percent = int(share * 100);
            if (told->exchange(percent) == percent)
                return;
            Platform::Dispatch::mainAsync([self, id, percent] {
                if (self)
                    self->progressed(id, percent);
            });
        };
        Platform::Result<TextFile> file = TextFileReader::read(path, progress);
        Platform::Dispatch::mainAsync([self, id, url, done = std::move(done), file = std::move(file)]() mutable {
            if (!self)
                return;
            const bool wanted = std::ranges::any_of(self->m_reads, [id](const Read& read) { return read.id == id; });
            self->finished(id);
            if (wanted)
                done(url, std::move(file));
        });
    });
}

QList<QUrl> EditorFileOpener::readingURLs() const
{
    QList<QUrl> urls;
    for (const Read& read : m_reads)
        urls.append(read.url);
    return urls;
}

QString EditorFileOpener::statusText() const
{
    if (m_reads.isEmpty())
        return {};
    const Read& read = m_reads.last();
    return Localization::format(QStringLiteral("正在開啟「%@」…"), {read.url.fileName()})
         + QStringLiteral(" %1%").arg(read.percent);
}

void EditorFileOpener::progressed(quint64 id, int percent)
{
    for (Read& read : m_reads) {
        if (read.id == id) {
            read.percent = percent;
            m_editor.updateStatusBar();
            return;
        }
    }
}

void EditorFileOpener::finished(quint64 id)
{
    m_reads.removeIf([id](const Read& read) { return read.id == id; });
    m_editor.updateStatusBar();
}
