#include "MarkdownFormatCache.h"

#include "MarkdownEscapeRewriter.h"

#include <algorithm>

namespace {

// Widening the formatted window by one run at a time gives up after this many
// runs and formats the rest of the text.
constexpr int maximumWidenings = 4;

qsizetype commonPrefix(QStringView a, QStringView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    const auto mismatch = std::mismatch(a.begin(), a.begin() + limit, b.begin());
    return mismatch.first - a.begin();
}

qsizetype commonSuffix(QStringView a, QStringView b, qsizetype limit)
{
    const auto mismatch = std::mismatch(a.rbegin(), a.rbegin() + limit, b.rbegin());
    return mismatch.first - a.rbegin();
}

// The index of the run holding `offset`: the last one starting at or before it.
qsizetype runAt(const QList<MarkdownFormattedRun>& runs, qsizetype offset)
{
    const auto after = std::upper_bound(runs.begin(), runs.end(), offset,
                                        [](qsizetype value, const MarkdownFormattedRun& run) { return value < run.start; });
    return std::max<qsizetype>(0, (after - runs.begin()) - 1);
}

QString joined(const QList<MarkdownFormattedRun>& runs)
{
    qsizetype size = 0;
    for (const MarkdownFormattedRun& run : runs)
        size += run.html.size();
    QString html;
    html.reserve(size);
    for (const MarkdownFormattedRun& run : runs)
        html += run.html;
    return html;
}

} // namespace

QString MarkdownFormatCache::html(const QString& markdown, const MarkdownEscapeRewriter& rewriter)
{
    const std::lock_guard lock(m_mutex);
    // A link reference definition ("[label]: address") reaches every block of
    // the text, so runs do not format alone.
    if (markdown.contains(QLatin1String("]:"))) {
        forget();
        m_lastFormatted = markdown.size();
        return MarkdownFormatter::html(markdown, rewriter);
    }
    const bool sameSettings = m_valid && m_allowRawHTML == rewriter.allowRawHTML
        && m_highlighted == static_cast<bool>(rewriter.highlighter);
    std::optional<QList<MarkdownFormattedRun>> runs;
    if (sameSettings)
        runs = reformat(markdown, rewriter);
    if (!runs) {
        m_lastFormatted = markdown.size();
        runs = MarkdownFormatter::runs(markdown, rewriter, runLength);
    }
    if (!runs) {
        forget();
        return MarkdownFormatter::html(markdown, rewriter);
    }
    m_valid = true;
    m_allowRawHTML = rewriter.allowRawHTML;
    m_highlighted = static_cast<bool>(rewriter.highlighter);
    m_markdown = markdown;
    m_runs = std::move(*runs);
    return joined(m_runs);
}

std::optional<QList<MarkdownFormattedRun>> MarkdownFormatCache::reformat(const QString& markdown,
                                                                         const MarkdownEscapeRewriter& rewriter)
{
    if (m_runs.isEmpty())
        return std::nullopt;
    const qsizetype oldLength = m_markdown.size();
    const qsizetype prefix = commonPrefix(m_markdown, markdown);
    const qsizetype suffix = commonSuffix(m_markdown, markdown, std::min(oldLength, markdown.size()) - prefix);
    const qsizetype delta = markdown.size() - oldLength;
    const qsizetype changeEnd = oldLength - suffix; // in the old text

    // The window starts one run before the change: the change may reach back
    // to the line that starts its own run (an indent that continues the block
    // before it).
    const qsizetype first = std::max<qsizetype>(0, runAt(m_runs, prefix) - 1);
    const qsizetype windowStart = m_runs.at(first).start;
    qsizetype last = std::max(runAt(m_runs, std::max(prefix, changeEnd - 1)), first);
    for (int widening = 0; widening <= maximumWidenings; ++widening) {
        const qsizetype next = last + 1;
        if (next >= m_runs.size())
            break;
        // Formatted through the next kept run, to see whether the parser starts
        // afresh where it starts.
        const qsizetype keptStart = m_runs.at(next).start + delta;
        const qsizetype windowEnd = (next + 1 < m_runs.size() ? m_runs.at(next + 1).start : oldLength) + delta;
        const QString window = markdown.sliced(windowStart, windowEnd - windowStart);
        auto fresh = MarkdownFormatter::runs(window, rewriter, runLength, {keptStart - windowStart});
        if (!fresh)
            return std::nullopt;
        const auto kept = std::find_if(fresh->begin(), fresh->end(), [&](const MarkdownFormattedRun& run) {
            return run.start == keptStart - windowStart;
        });
        if (kept != fresh->end()) {
            m_lastFormatted = window.size();
            QList<MarkdownFormattedRun> runs = m_runs.mid(0, first);
            for (auto run = fresh->begin(); run != kept; ++run) {
                run->start += windowStart;
                runs.append(std::move(*run));
            }
            for (qsizetype index = next; index < m_runs.size(); ++index) {
                MarkdownFormattedRun run = m_runs.at(index);
                run.start += delta;
                runs.append(std::move(run));
            }
            return runs;
        }
        last = next;
    }
    // No kept run starts afresh nearby: the rest of the text, from the window on.
    const QString rest = markdown.sliced(windowStart);
    auto fresh = MarkdownFormatter::runs(rest, rewriter, runLength);
    if (!fresh)
        return std::nullopt;
    m_lastFormatted = rest.size();
    QList<MarkdownFormattedRun> runs = m_runs.mid(0, first);
    for (MarkdownFormattedRun& run : *fresh) {
        run.start += windowStart;
        runs.append(std::move(run));
    }
    return runs;
}

void MarkdownFormatCache::forget()
{
    m_valid = false;
    m_markdown.clear();
    m_runs.clear();
}

qsizetype MarkdownFormatCache::lastFormattedLength() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastFormatted;
}
