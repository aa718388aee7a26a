/*
 * Searches one file for the run's query and picks the cheapest route that still gives whole-text
 * results. searchBytes classifies the bytes: plain ASCII and valid unmarked UTF-8 go to
 * searchLines, the rest is decoded through TextEncoding and goes to searchText. searchLines
 * decodes just the candidate lines when the query allows it, shifting each match back to
 * whole-text positions, and otherwise falls back to searchText. The object stays unchanged during
 * a search; the scratch buffer is per thread, so calls can run in parallel.
 */
#include "FileTextSearch.h"

#include "SearchEngine.h"
#include "Utf8Bytes.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/TextEncoding.h>

using Platform::TextRange;

namespace {

bool startsWithMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
}

// The lines being searched keep a thread's scratch buffers.
thread_local std::vector<qsizetype> t_lineStarts;

} // namespace

// m_candidates is built from the member m_query, since the parameter has been moved from by then;
// this relies on m_query being declared before m_candidates.
FileTextSearch::FileTextSearch(QString query, const FindOptions& options, qsizetype matchLimit)
    : m_query(std::move(query))
    , m_options(options)
    , m_limit(matchLimit)
    , m_candidates(LineCandidates::make(m_query, options))
{
}

FileTextSearch::Result FileTextSearch::searchText(QStringView text, const std::function<bool()>& isCancelled) const
{
    const FindOutcome found = SearchEngine::find(text, m_query, m_options, m_limit, isCancelled);
    Result result{{}, found.truncated, found.cancelled, found.error};
    for (SearchResultRow& row : SearchEngine::rows(found, text, m_limit))
        result.matches.push_back(
            FindInFilesMatch{row.range, row.line, row.column, std::move(row.lineText), row.matchRangeInLine});
    return result;
}

std::optional<FileTextSearch::Result> FileTextSearch::searchBytes(QByteArrayView bytes,
                                                                  const std::function<bool()>& isCancelled) const
{
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    const Utf8Bytes::Kind kind = Utf8Bytes::classify(data, size);
    // Plain ASCII without NUL or ESC reads the same in every encoding detection
    // can pick, and counts as text; valid UTF-8 without a mark or NUL is decoded
    // as UTF-8 once it passes the text test. Everything else takes the long way.
    if (kind.ascii && !kind.hasNul && !kind.hasEscape)
        return searchLines(data, size, true, isCancelled);
    // A UTF-8 mark is itself valid UTF-8, so isValid alone would not send a marked file to
    // detection.
    if (!kind.ascii && !kind.hasNul && !startsWithMark(bytes) && Utf8Bytes::isValid(data, size)) {
        if (!Document::looksLikeText(bytes))
            return std::nullopt;
        return searchLines(data, size, false, isCancelled);
    }
    // Wraps the caller's bytes without copying them, so they must outlive this use.
    const QByteArray copy = QByteArray::fromRawData(data, size);
    if (!Document::looksLikeText(copy))
        return std::nullopt;
    const auto text = TextEncoding::detectAndDecode(copy).text;
    if (!text)
        return std::nullopt;
    return searchText(*text, isCancelled);
}

FileTextSearch::Result FileTextSearch::searchLines(const char* data, qsizetype size, bool ascii,
                                                   const std::function<bool()>& isCancelled) const
{
    const auto decode = [ascii](const char* from, qsizetype length) {
        return ascii ? QString::fromLatin1(from, length) : QString::fromUtf8(from, length);
    };
    // Without line-local candidates the whole text is searched; candidates, if there are some,
    // then serve only to rule the file out before it is decoded.
    if (!m_candidates || !m_candidates->lineLocal()) {
        std::vector<qsizetype>& starts = t_lineStarts;
        starts.clear();
        if (m_candidates) {
            m_candidates->find(data, size, ascii, starts);
            if (starts.empty())
                return {};
        }
        return searchText(decode(data, size), isCancelled);
    }

    std::vector<qsizetype>& starts = t_lineStarts;
    starts.clear();
    m_candidates->find(data, size, ascii, starts);
    Result result;
    qsizetype byteAt = 0;
    qsizetype line = 0;
    qsizetype unitAt = 0;
    for (const qsizetype start : starts) {
        if (isCancelled && isCancelled()) {
            result.cancelled = true;
            break;
        }
        // Line and unit counts advance from the previous start, so the starts must ascend.
        line += Utf8Bytes::countNewlines(data, byteAt, start);
        // Positions count UTF-16 units: a two-byte "é" adds 1, a four-byte emoji 2.
        unitAt += ascii ? start - byteAt : Utf8Bytes::utf16Length(data, byteAt, start);
        byteAt = start;
        const qsizetype end = Utf8Bytes::lineEnd(data, start, size);
        // The "\n" before the line gives word and segment tests the neighbour
        // they see in the whole text.
        const qsizetype lead = start > 0 ? 1 : 0;
        QString text = start > 0 ? QStringLiteral("\n") : QString();
        text += decode(data + start, end - start);
        // The limit covers the whole file: with a limit of 10 and 7 matches so far, this line may
        // add 3.
        const qsizetype left = m_limit - qsizetype(result.matches.size());
        const FindOutcome found = SearchEngine::find(text, m_query, m_options, std::max<qsizetype>(left, 0), isCancelled);
        if (found.error) {
            result.error = found.error;
            return result;
        }
        qsizetype lineLength = text.size() - lead;
        // As SearchEngine::rows: a line ends before its "\r\n", and one more "\r".
        if (end < size && lineLength > 0 && text.back() == u'\r')
            --lineLength;
        if (lineLength > 0 && text[lead + lineLength - 1] == u'\r')
            --lineLength;
        for (const TextRange range : found.ranges) {
            const qsizetype offset = range.location - lead;
            // Only the shown range is cut to the trimmed line; the whole-text range keeps its full
            // length.
            const qsizetype inLine = std::max<qsizetype>(0, std::min(range.length, lineLength - offset));
            result.matches.push_back(FindInFilesMatch{TextRange{unitAt + offset, range.length}, line + 1, offset + 1,
                                                      text.mid(lead, lineLength), TextRange{offset, inLine}});
        }
        if (found.truncated || found.cancelled) {
            result.truncated = found.truncated;
            result.cancelled = found.cancelled;
            break;
        }
    }
    return result;
}
