#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

// One match of find in files: a copy of one SearchResultRow.
struct FindInFilesMatch {
    Platform::TextRange range;
    qsizetype line = 0;
    qsizetype column = 0;
    QString lineText;
    Platform::TextRange matchRangeInLine;
};

// The matches of one file, shared by reference so that a results list can hold
// groups as its items.
struct FindInFilesGroup {
    FindInFilesGroup(QUrl url, QString relativePath) : url(std::move(url)), relativePath(std::move(relativePath)) {}

    QUrl url;              // as the candidate list names it
    QString relativePath;  // FindInFilesEngine::relativePath(url, root)
    std::vector<FindInFilesMatch> matches;  // ascending
};

// The result of a search across files.
struct FindInFilesOutcome {
    std::vector<std::shared_ptr<FindInFilesGroup>> groups;  // candidate order
    qsizetype filesScanned = 0;
    qsizetype skippedLargeFiles = 0;  // over maximumFileSize, passed over unread
    bool truncated = false;   // the file or match limit left something out (a large file does not set it)
    bool cancelled = false;
    std::optional<QString> error;  // the regular expression does not compile

    qsizetype matchCount() const
    {
        qsizetype n = 0;
        for (const auto& group : groups)
            n += qsizetype(group->matches.size());
        return n;
    }
};
