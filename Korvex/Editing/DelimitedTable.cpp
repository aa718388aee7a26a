#include "DelimitedTable.h"

#include <Platform/Foundation/Dispatch.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <span>

namespace {

// Below this many units one thread reads the whole block: threads cost more
// than they save.
constexpr qsizetype unitsPerSlice = 1 << 18;

std::size_t sliceCount(qsizetype units)
{
    return std::size_t(std::clamp<qsizetype>(units / unitsPerSlice, 1, 4 * std::max(QThread::idealThreadCount(), 1)));
}

// Whether the row's quotes are ones the codec writes back: each opens a field,
// closes it (followed by the delimiter or the row's end) or is doubled inside.
bool quotesRoundTrip(QStringView row, char16_t delimiter)
{
    const qsizetype size = row.size();
    bool fieldStart = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = row[i].unicode();
        if (c == u'"') {
            if (!fieldStart)
                return false;
            for (++i;; ++i) {
                if (i >= size)
                    return true; // unclosed: the rest of the text is the field
                if (row[i] == u'"') {
                    if (i + 1 < size && row[i + 1] == u'"') {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            if (i + 1 < size && row[i + 1].unicode() != delimiter)
                return false;
            fieldStart = false;
            continue;
        }
        fieldStart = c == delimiter;
    }
    return true;
}

} // namespace

std::optional<DelimitedTable> DelimitedTable::read(QStringView text, QChar delimiter)
{
    DelimitedTable table(text, delimiter);
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    const std::size_t slices = sliceCount(size);
    const auto bound = [&](std::size_t slice) { return size * qsizetype(slice) / qsizetype(slices); };

    // A position is inside quotes exactly when an odd number of quotes come
    // before it: opening, closing and each doubled quote inside all count. So
    // every slice learns where it starts from the quotes of the slices before.
    // Each slice's CRs and LFs bound the rows it can end: the room for its row
    // ends is sized from them here, and filled by the slice's own thread, which
    // allocates nothing.
    std::vector<qsizetype> quotes(slices, 0);
    std::vector<std::size_t> endsRoom(slices + 1, 0);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        qsizetype quoteCount = 0;
        std::size_t breaks = 0;
        for (const char16_t* at = units + bound(slice), *end = units + bound(slice + 1); at < end; ++at) {
            quoteCount += *at == u'"';
            breaks += *at == u'\n' || *at == u'\r';
        }
        quotes[slice] = quoteCount;
        endsRoom[slice + 1] = breaks;
    });
    std::partial_sum(endsRoom.begin(), endsRoom.end(), endsRoom.begin());
    const auto endsBuffer = std::make_unique_for_overwrite<qsizetype[]>(endsRoom[slices]);
    std::vector<std::size_t> endsCount(slices, 0);
    // Each slice's line ends outside quotes; a CR LF pair ends one row, at the CR.
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        bool inQuotes = std::accumulate(quotes.begin(), quotes.begin() + qsizetype(slice), qsizetype(0)) % 2 != 0;
        qsizetype* const ends = endsBuffer.get() + endsRoom[slice];
        std::size_t found = 0;
        for (qsizetype i = bound(slice), end = bound(slice + 1); i < end; ++i) {
            const char16_t c = units[i];
            if (c == u'"')
                inQuotes = !inQuotes;
            else if (!inQuotes && (c == u'\r' || (c == u'\n' && (i == 0 || units[i - 1] != u'\r'))))
                ends[found++] = i;
        }
        endsCount[slice] = found;
    });

    std::size_t rows = 1;
    for (std::size_t found : endsCount)
        rows += found;
    table.m_rows.reserve(rows);
    qsizetype begin = 0;
    for (std::size_t slice = 0; slice < slices; ++slice) {
        for (const qsizetype end : std::span(endsBuffer.get() + endsRoom[slice], endsCount[slice])) {
            table.m_rows.push_back({begin, end});
            begin = end + (units[end] == u'\r' && end + 1 < size && units[end + 1] == u'\n' ? 2 : 1);
        }
    }
    // A last row that holds nothing (no delimiter, an empty field, quoted or
    // not) is no row, as the codec reads it.
    const QStringView last = text.sliced(begin);
    if (!(last.isEmpty() || last == u"\"" || last == u"\"\""))
        table.m_rows.push_back({begin, size});

    std::atomic<bool> roundTrips = true;
    const std::size_t rowSlices = std::min(slices, table.m_rows.size());
    Platform::Dispatch::concurrentPerform(rowSlices, [&](std::size_t slice) {
        const std::size_t first = table.m_rows.size() * slice / rowSlices;
        const std::size_t last = table.m_rows.size() * (slice + 1) / rowSlices;
        for (std::size_t row = first; row < last && roundTrips.load(std::memory_order_relaxed); ++row) {
            const RowSpan span = table.m_rows[row];
            if (!quotesRoundTrip(text.sliced(span.begin, span.end - span.begin), delimiter.unicode()))
                roundTrips = false;
        }
    });
    if (!roundTrips)
        return std::nullopt;
    return table;
}

std::optional<QString> DelimitedTable::aligned(bool trailingNewline) const
{
    const std::size_t rows = m_rows.size();
    if (rows == 0)
        return std::nullopt;
    const std::size_t slices = std::min(sliceCount(m_text.size()), rows);
    const auto firstRow = [&](std::size_t slice) { return qsizetype(rows * slice / slices); };

    // Each slice's column widths and the units its quoting adds (two quotes and
    // one more for each quote inside, for every field the codec quotes).
    struct SliceFigures {
        std::vector<qsizetype> widths;
        qsizetype quoting = 0;
    };
    std::vector<SliceFigures> figures(slices);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        SliceFigures& own = figures[slice];
        for (qsizetype row = firstRow(slice); row < firstRow(slice + 1); ++row) {
            forEachField(row, [&](qsizetype column, const Field& field) {
                if (std::size_t(column) >= own.widths.size())
                    own.widths.resize(std::size_t(column) + 1, 0);
                own.widths[std::size_t(column)] = std::max(own.widths[std::size_t(column)], field.width);
                if (field.needsQuotes)
                    own.quoting += 2 + field.quotes;
            });
        }
    });
    std::vector<qsizetype> widths;
    for (const SliceFigures& own : figures) {
        if (own.widths.size() > widths.size())
            widths.resize(own.widths.size(), 0);
        for (std::size_t column = 0; column < own.widths.size(); ++column)
            widths[column] = std::max(widths[column], own.widths[column]);
    }
    const qsizetype columns = qsizetype(widths.size());
    if (columns <= 1)
        return std::nullopt;

    // Every row is as long as every other but for its quoting: the widths, the
    // delimiters between them and its LF.
    const qsizetype rowUnits = std::accumulate(widths.begin(), widths.end(), qsizetype(0)) + columns - 1;
    std::vector<qsizetype> offsets(slices + 1, 0);
    for (std::size_t slice = 0; slice < slices; ++slice)
        offsets[slice + 1] = offsets[slice] + (firstRow(slice + 1) - firstRow(slice)) * (rowUnits + 1)
            + figures[slice].quoting;
    const qsizetype total = offsets[slices] - 1 + (trailingNewline ? 1 : 0);
    QString out(total, Qt::Uninitialized);
    char16_t* const written = reinterpret_cast<char16_t*>(out.data());
    const char16_t delimiter = m_delimiter.unicode();
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        // The first row has no LF before it.
        char16_t* at = written + offsets[slice] - (slice > 0 ? 1 : 0);
        for (qsizetype row = firstRow(slice); row < firstRow(slice + 1); ++row) {
            if (row > 0)
                *at++ = u'\n';
            qsizetype filled = 0;
            forEachField(row, [&](qsizetype column, const Field& field) {
                if (column > 0)
                    *at++ = delimiter;
                // A quoted field's source already has its inner quotes doubled,
                // as the codec writes them.
                if (field.needsQuotes)
                    *at++ = u'"';
                at = std::copy_n(field.source.utf16(), field.source.size(), at);
                at = std::fill_n(at, widths[std::size_t(column)] - field.width, u' ');
                if (field.needsQuotes)
                    *at++ = u'"';
                filled = column + 1;
            });
            for (qsizetype column = filled; column < columns; ++column) {
                if (column > 0)
                    *at++ = delimiter;
                at = std::fill_n(at, widths[std::size_t(column)], u' ');
            }
        }
    });
    if (trailingNewline)
        written[total - 1] = u'\n';
    return out;
}
