#pragma once

#include "MarkdownFormatter.h"

#include <QList>
#include <QString>

#include <mutex>

struct MarkdownEscapeRewriter;

// Formats Markdown as MarkdownFormatter::html does, keeping the runs of blocks
// (MarkdownFormatter::runs) of the text it formatted last. The next text is
// compared with that one: only the runs around the change are formatted again,
// and the runs after it are kept once the parser is seen to start afresh at
// one of them, so a small edit in a long document costs a few runs.
//
// One cache serves one stream of renders (one preview). Any thread; calls are
// taken one at a time.
class MarkdownFormatCache {
public:
    // Runs hold about this many UTF-16 units: a few screens of text.
    static constexpr qsizetype runLength = 4096;

    QString html(const QString& markdown, const MarkdownEscapeRewriter& rewriter);

    // How many UTF-16 units of Markdown the last call formatted (for tests).
    qsizetype lastFormattedLength() const;

private:
    // The runs for `markdown` from the kept ones, or none when the change
    // cannot be formatted apart.
    std::optional<QList<MarkdownFormattedRun>> reformat(const QString& markdown, const MarkdownEscapeRewriter& rewriter);
    void forget();

    mutable std::mutex m_mutex;
    bool m_valid = false;
    bool m_allowRawHTML = false;
    bool m_highlighted = false;
    QString m_markdown;
    QList<MarkdownFormattedRun> m_runs;
    qsizetype m_lastFormatted = 0;
};
