#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <optional>

// The textual rename of a whole project, used when no language server can
// rename a symbol: every whole-word occurrence of a name in the project's
// source files. Finding the changes (walk, read, replace) is apart from putting
// them back, so the walk can run off the interface thread and files that are
// open in the editor are changed in their documents instead of on disk.
//
// The walk never follows a symbolic link and takes only regular files: a link
// that points out of the project or at a device is never read or replaced.
// Files are read as strict UTF-8; a file whose bytes are not is left alone. A
// file is written only when its bytes are still those that were read.
// Everything here is safe on any thread.
namespace ProjectRename {

inline constexpr qsizetype maxCandidates = 1'200;
inline constexpr qint64 maxFileSize = 1'500'000;

// Folder names that are never entered, compared exactly.
const QStringList& skippedFolders();

// The whole-word pattern of `oldName` (words are ASCII letters, digits and
// "_"); none when the name is empty or the expression is rejected.
std::optional<QRegularExpression> wordPattern(const QString& oldName);

// `text` with every match of `pattern` replaced by `newName`, inserted
// literally; none when nothing matched.
struct Replacement {
    QString text;
    qsizetype count = 0;
};
std::optional<Replacement> replaceAll(const QString& text, const QRegularExpression& pattern, const QString& newName);

// The files of the project the rename takes up, in walk order: regular files
// (no links) of at most maxFileSize bytes, with an extension in `extensions`
// (lower-cased), not named with a leading ".", outside the skipped folders; at
// most `limit`.
QList<QUrl> candidateFiles(const QString& root, const QSet<QString>& extensions, qsizetype limit = maxCandidates);

// The bytes of a file as strict UTF-8 text; none when unreadable or not UTF-8.
std::optional<QString> decodeStrictUTF8(const QByteArray& bytes);

// One file whose text changes.
struct FileChange {
    QUrl url;
    bool isOpen = false;     // the text came from an open document; the caller applies it there
    QByteArray readDigest;   // of the bytes read (files on disk)
    QString newText;         // files on disk: the whole new text
    qsizetype count = 0;     // occurrences replaced
};

struct Plan {
    QList<FileChange> changes;
    qsizetype candidates = 0;
    bool cancelled = false;
};

// The changes of renaming `oldName` to `newName` in the candidate files under
// `root`. A candidate whose standardized URL is a key of `openTexts` is read
// from there (unsaved edits included) and marked open. `cancel`, when given,
// stops the walk early.
Plan plan(const QString& root, const QRegularExpression& pattern, const QString& newName,
          const QSet<QString>& extensions, const QHash<QUrl, QString>& openTexts,
          const std::atomic_bool* cancel = nullptr);

// Writes one planned change of a file on disk, atomically, when the file still
// holds the bytes that were read; the reason (in the user's language) otherwise.
std::optional<QString> write(const FileChange& change);

// The digest by which write() recognises the bytes it read.
QByteArray digest(const QByteArray& bytes);

} // namespace ProjectRename
