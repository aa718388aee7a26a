#pragma once

#include "EditorDocumentReader.h"

class EditorViewController;

// Reads the files an editor window opens, each once: a small file at once, a
// larger one off the interface thread while the status line tells, in place of
// everything else it shows, how far the read has come. Whether the editor opens
// a file at all is decided before; the reader's own checks (a regular file,
// text, its encoding) are the only ones made here. A child of its editor;
// nothing it read is handed over after the window started closing.
class EditorFileOpener : public EditorDocumentReader {
    Q_OBJECT
public:
    explicit EditorFileOpener(EditorViewController& editor);

    // Files up to this size are read on the interface thread.
    static constexpr qint64 backgroundThreshold = qint64(4) << 20;

    // A small file is read before returning, a large one later.
    void read(const QUrl& url, Done done) override;

    bool isReading() const { return !m_reads.isEmpty(); }
    QList<QUrl> readingURLs() const override;

private:
    struct Read {
        quint64 id = 0;
        QUrl url;
        int percent = 0;
    };
    // What the status line shows while a large file is read; empty otherwise.
    QString statusText() const;
    void progressed(quint64 id, int percent);
    void finished(quint64 id);

    EditorViewController& m_editor;
    QList<Read> m_reads;
    quint64 m_nextID = 0;
};
