#pragma once

#include "FileVersion.h"

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

// What a writer knows of the file it read or last wrote, and the one check a
// write over a user's file makes against it first: does the name still lead to
// that very file, holding the bytes known? The name is judged by where a write
// through it would really go (links resolved as the system resolves them), and
// the write goes to exactly that file, never through a link that appeared
// since. A value; it touches only the file system: any thread may use it.
class FileWriteCheck {
public:
    enum class Answer {
        unchanged,       // the name leads to the file known, with the bytes known
        changed,         // another version lies there: written or replaced by another program
        replacedByLink,  // the name (or a folder on its way) now leads elsewhere through a link
        vanished,        // no file is there any more: deleted, renamed away, or not a file now
    };
    // What the user allowed a write to pass over.
    enum class Consent { none, overwriteChange };

    // Refusals of write() have this domain and the Answer as their code.
    static inline const QString errorDomain = QStringLiteral("Korvex.FileWriteCheck");
    static std::optional<Answer> answerOf(const Platform::Error& error);

    // The file `path` leads to now, whose bytes the caller just read or wrote
    // and hashed (ContentHasher) as `contentHash`. None when no regular file is
    // there to know.
    static std::optional<FileWriteCheck> of(const QString& path, size_t contentHash);

    // What became of the file since it was known. Any difference of time, size,
    // inode or device counts; with all of them equal the bytes are compared, as
    // a write can keep size and time.
    Answer check() const;
    // Whether check() answers replacedByLink, found without reading the file.
    bool isReplacedByLink() const;

    // Writes `bytes` atomically to the file known, after checking: refused (an
    // error of errorDomain, nothing written) unless the answer is unchanged, or
    // changed with Consent::overwriteChange. A link the name was when known is
    // written through to its file and stays a link. What is known after the
    // write comes back.
    Platform::Result<FileWriteCheck> write(const QByteArray& bytes, Consent consent = Consent::none) const;

    // The same knowledge under the name the file was moved to since (a rename
    // the program made or followed). A name that leads to the file known (a
    // link moved with it) keeps leading there; otherwise the write goes to the
    // entry at the new name itself, never through a link found there.
    FileWriteCheck movedTo(const QString& path) const;

    // The comparison alone, for a writer that knows no links (a document's own
    // file): whether the file at `path` differs from `known` in its metadata or,
    // when `compareContent`, with equal metadata, in its bytes. A file that
    // cannot be examined counts as not different; callers deal with it.
    static bool versionDiffers(const FileVersion& known, std::optional<size_t> knownHash, const QString& path,
                               bool compareContent);

    const QString& path() const { return m_path; }
    // The file a write goes to: the path with every link resolved, when known.
    const QString& target() const { return m_target; }
    const FileVersion& version() const { return m_version; }
    size_t contentHash() const { return m_contentHash; }

private:
    // The answer and the file a write would go to now (none when nothing is there).
    struct Look {
        Answer answer;
        QString target;
    };
    // `compareContent`: with equal metadata, the bytes are compared too.
    Look look(bool compareContent = true) const;

    FileWriteCheck(QString path, QString target, FileVersion version, size_t contentHash);

    QString m_path;
    QString m_target;
    FileVersion m_version;
    size_t m_contentHash = 0;
};
