#pragma once

#include <Korvex/Documents/TextFileReader.h>

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class EditorViewController;

// Reads the files an editor window opens, each once: a small file at once, a
// larger one off the interface thread while the status bar tells how far the
// read has come. Whether the editor opens a file at all is decided before; the
// reader's own checks (a regular file, text, its encoding) are the only ones
// made here. A child of its editor; nothing it read is handed over after the
// window started closing.
class EditorFileOpener : public QObject {
    Q_OBJECT
public:
    explicit EditorFileOpener(EditorViewController& editor);

    // Files up to this size are read on the interface thread.
    static constexpr qint64 backgroundThreshold = qint64(4) << 20;

    using Done = std::function<void(const QUrl& url, Platform::Result<TextFile> file)>;
    // Reads `url` and gives the result to `done` on the main thread: before
    // returning for a small file, later for a large one.
    void read(const QUrl& url, Done done);

    bool isReading() const { return !m_reads.isEmpty(); }
    // The files still being read, oldest first.
    QList<QUrl> readingURLs() const;
    // What the status bar shows while a large file is read; empty otherwise.
    QString statusText() const;

private:
    struct Read {
        quint64 id = 0;
        QUrl url;
        int percent = 0;
    };
    void progressed(quint64 id, int percent);
    void finished(quint64 id);

    EditorViewController& m_editor;
    QList<Read> m_reads;
    quint64 m_nextID = 0;
};
