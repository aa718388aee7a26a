#pragma once

#include <Korvex/Documents/TextFileReader.h>

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

// How an editor reads the files it opens into documents. The editor asks this
// and knows nothing more of how or where a file is read; the reader is one of
// its features, handed to it when its features are installed.
class EditorDocumentReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    using Done = std::function<void(const QUrl& url, Platform::Result<TextFile> file)>;
    // Reads `url` and gives the result to `done` on the main thread, either
    // before returning or later. A read still running when the editor starts
    // closing never calls `done`.
    virtual void read(const QUrl& url, Done done) = 0;
    // The files whose reads have not ended yet, oldest first.
    virtual QList<QUrl> readingURLs() const = 0;
};
