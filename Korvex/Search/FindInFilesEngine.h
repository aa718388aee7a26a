#pragma once

#include "FindInFilesOptions.h"
#include "FindInFilesOutcome.h"
#include "FindInFilesReplaceResult.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class SearchCancellation;

// Search and replace across the files under a folder, or across the open
// documents only. Open documents take part through their current texts (the
// overrides, by file URL), which always win over the bytes on disk; in folder mode
// they are searched even outside the folder. A replace backs up each file in a
// ReplaceJournal before writing it in its own encoding, and returns the new texts
// of open documents instead of writing them.
//
// Both operations block their caller (a background queue, never the interface
// thread) and keep no state. A search reads files in parallel while the folder
// is still being walked; its progress callback then runs on a worker thread,
// one call at a time, and must only hand the numbers on. Until the walk ends the
// total counts the files found so far; the last call names the files searched.
//
// A folder search also hands out its groups while it runs (`found`): in outcome
// order, each as soon as every file before it is settled, so that what was handed
// out is always the start of the final outcome's groups (the same objects). It is
// called on a worker thread, one call at a time, and must only hand the groups on.
// Open documents outside the walk, and open-tabs searches, appear only in the outcome.
class FindInFilesEngine {
public:
    FindInFilesEngine() = delete;

    using Progress = std::function<void(qsizetype done, qsizetype total)>;
    using Found = std::function<void(std::vector<std::shared_ptr<FindInFilesGroup>> groups)>;

    static constexpr qsizetype maximumFiles = 20'000;
    static constexpr qint64 maximumFileSize = 10'485'760;
    static constexpr qsizetype matchesPerFile = 4'000;
    static constexpr qsizetype maximumMatches = 20'000;

    static FindInFilesOutcome search(const QUrl& root, const FindInFilesOptions& options,
                                     const QHash<QUrl, QString>& overrides,
                                     const SearchCancellation* cancellation = nullptr, const Progress& progress = {},
                                     const Found& found = {});

    // Files whose standardized URL is in modifiedURLs are left alone and listed.
    static FindInFilesReplaceResult replace(const QUrl& root, const FindInFilesOptions& options,
                                            const QString& replacementTemplate, bool preserveCase,
                                            const QSet<QUrl>& modifiedURLs, const QHash<QUrl, QString>& overrides,
                                            const SearchCancellation* cancellation = nullptr,
                                            const Progress& progress = {});

    // The path used for globs, ".gitignore" rules and display: relative inside
    // the root (the root itself gives ""), the whole clean path outside it.
    static QString relativePath(const QUrl& url, const QUrl& root);

    // A local file URL with "." and ".." resolved and no trailing "/".
    static QUrl standardizedFileURL(const QUrl& url);
    // The path with every link on the way resolved; none when it does not exist.
    static std::optional<QString> realPath(const QString& path);
};
