#pragma once

#include "FindInFilesOutcome.h"
#include "FindOptions.h"
#include "LineCandidates.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One query searched in the files of a find-in-files run, each given as its
// bytes or as a text already decoded (an open document). The results are those
// of SearchEngine::find and SearchEngine::rows on the decoded text; for UTF-8
// and ASCII files they are reached without decoding the whole file: the lines
// that LineCandidates names are decoded and searched alone, which gives the same
// matches because such a query never matches across a line break.
//
// Immutable once made; one object serves all threads of a run.
class FileTextSearch {
public:
    FileTextSearch(QString query, const FindOptions& options, qsizetype matchLimit);

    struct Result {
        std::vector<FindInFilesMatch> matches;
        bool truncated = false;
        bool cancelled = false;
        std::optional<QString> error;
    };

    Result searchText(QStringView text, const std::function<bool()>& isCancelled) const;
    // None when the bytes are not text (Document::looksLikeText) or cannot be decoded.
    std::optional<Result> searchBytes(QByteArrayView bytes, const std::function<bool()>& isCancelled) const;

private:
    Result searchLines(const char* data, qsizetype size, bool ascii, const std::function<bool()>& isCancelled) const;

    QString m_query;
    FindOptions m_options;
    qsizetype m_limit;
    std::optional<LineCandidates> m_candidates;
};
