#include "GlyphRunCutter.h"

#include <algorithm>

namespace Platform {

namespace {

// Characters that a font shapes one glyph each, left to right: printable
// Latin up to the combining marks, without controls and the soft hyphen. A
// tab makes no glyph at all (the layout skips it).
bool shapesOneGlyph(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u < 0x300 && u != 0xad);
}

// The first span ending after `position`.
GlyphRunCutter::Spans::const_iterator spanAt(const GlyphRunCutter::Spans& spans, qsizetype position)
{
    return std::upper_bound(spans.begin(), spans.end(), position,
                            [](qsizetype p, const std::pair<qsizetype, QColor>& span) { return p < span.first; });
}

} // namespace

void GlyphRunCutter::cutRowBySpans(const QTextLine& row, const Spans& spans, LayoutManager::ShapedRuns::Row& into)
{
    const qsizetype rowStart = row.textStart();
    const qsizetype rowEnd = rowStart + row.textLength();
    qsizetype start = rowStart;
    for (auto span = spanAt(spans, rowStart); span != spans.end() && start < rowEnd; ++span) {
        const qsizetype end = std::min(span->first, rowEnd);
        for (QGlyphRun& run : row.glyphRuns(int(start), int(end - start))) {
            const QRectF bounds = run.boundingRect();
            into.runs.push_back({span->second, std::move(run), bounds});
        }
        start = end;
    }
}

void GlyphRunCutter::cutRow(const QTextLine& row, const QString& text, const Spans& spans,
                            LayoutManager::ShapedRuns::Row& into)
{
    into.runs.clear();
    into.whole.clear();
    const qsizetype rowStart = row.textStart();
    const qsizetype rowEnd = rowStart + row.textLength();
    if (rowEnd <= rowStart)
        return;
    // The glyph of each column (-1 for a tab), counted from the row's start.
    std::vector<int> glyphOfColumn(std::size_t(rowEnd - rowStart));
    int glyphs = 0;
    for (qsizetype column = rowStart; column < rowEnd; ++column) {
        const QChar c = text.at(column);
        if (c == u'\t') {
            glyphOfColumn[std::size_t(column - rowStart)] = -1;
            continue;
        }
        if (!shapesOneGlyph(c)) {
            cutRowBySpans(row, spans, into);
            return;
        }
        glyphOfColumn[std::size_t(column - rowStart)] = glyphs++;
    }
    int found = 0;
    for (QGlyphRun& run : row.glyphRuns()) {
        if (run.isRightToLeft()) {
            found = -1;
            break;
        }
        QList<quint32> indexes = run.glyphIndexes();
        QList<QPointF> positions = run.positions();
        found += int(indexes.size());
        if (!indexes.isEmpty())
            into.whole.push_back({std::move(run), std::move(indexes), std::move(positions)});
    }
    // A wrapped row leaves the spaces it ends with out of its glyphs.
    if (found >= 0 && found < glyphs) {
        qsizetype column = rowEnd;
        while (column > rowStart && glyphs > found && text.at(column - 1) == u' ') {
            --column;
            if (glyphOfColumn[std::size_t(column - rowStart)] >= 0) {
                glyphOfColumn[std::size_t(column - rowStart)] = -1;
                --glyphs;
            }
        }
    }
    if (found != glyphs) {
        into.whole.clear();
        cutRowBySpans(row, spans, into);
        return;
    }
    // The index of each whole run's first glyph in the row.
    std::vector<int> firstGlyph;
    firstGlyph.reserve(into.whole.size());
    for (int first = 0; const auto& source : into.whole) {
        firstGlyph.push_back(first);
        first += int(source.indexes.size());
    }

    // The glyphs [from, to) of the row, cut at the sources' edges.
    const auto emit = [&](int from, int to, const QColor& colour) {
        for (std::size_t index = 0; index < into.whole.size(); ++index) {
            const auto& source = into.whole[index];
            const int sourceCount = int(source.indexes.size());
            const int start = std::max(from, firstGlyph[index]);
            const int end = std::min(to, firstGlyph[index] + sourceCount);
            if (start >= end)
                continue;
            const QRectF whole = source.run.boundingRect();
            if (end - start == sourceCount) {
                into.runs.push_back({colour, source.run, whole});
                continue;
            }
            const int offset = start - firstGlyph[index];
            const int count = end - start;
            QGlyphRun slice;
            slice.setRawFont(source.run.rawFont());
            slice.setFlags(source.run.flags());
            slice.setRawData(source.indexes.constData() + offset, source.positions.constData() + offset, count);
            const qreal left = source.positions.at(offset).x();
            const qreal right = offset + count < sourceCount ? source.positions.at(offset + count).x() : whole.right();
            const QRectF bounds(left, whole.top(), right - left, whole.height());
            slice.setBoundingRect(bounds);
            into.runs.push_back({colour, std::move(slice), bounds});
        }
    };

    qsizetype start = rowStart;
    for (auto span = spanAt(spans, rowStart); span != spans.end() && start < rowEnd; ++span) {
        const qsizetype end = std::min(span->first, rowEnd);
        // The glyphs of the span's columns: from its first column's glyph to the
        // glyph of the first column after it (tabs have none: the next one's).
        const auto glyphFrom = [&](qsizetype column) {
            for (; column < rowEnd; ++column) {
                if (const int glyph = glyphOfColumn[std::size_t(column - rowStart)]; glyph >= 0)
                    return glyph;
            }
            return glyphs;
        };
        const int from = glyphFrom(start);
        const int to = glyphFrom(end);
        if (from < to)
            emit(from, to, span->second);
        start = end;
    }
}

} // namespace Platform
