#include "InvisiblesPainter.h"

#include <Korvex/Editing/WhitespaceRuns.h>

#include <Platform/Text/LayoutManager.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>

using Platform::TextRange;

namespace {

constexpr QChar middleDot(0x00B7);

} // namespace

bool InvisiblesPainter::canPaintDots(const QFont& font)
{
    if (!m_checkedFont || !(*m_checkedFont == font)) {
        m_checkedFont = font;
        m_fontHasDot = QRawFont::fromFont(font).supportsCharacter(middleDot);
    }
    return m_fontHasDot;
}

void InvisiblesPainter::paintDots(QPainter& painter, Platform::LayoutManager& layout,
                                  const Platform::TextStorage& storage, const QRectF& container, QPointF origin,
                                  const QFont& font, const QColor& color)
{
    if (storage.isEmpty() || !canPaintDots(font))
        return;
    const QFontMetricsF metrics(font);
    const qreal dotShift = (metrics.horizontalAdvance(u' ') - metrics.horizontalAdvance(middleDot)) / 2;
    const QString dot(middleDot);
    Platform::TextRope::CharacterReader text = storage.characterReader();
    const qreal rowHeight = layout.rowHeight();
    painter.setFont(font);
    painter.setPen(color);
    const qsizetype lastLine = layout.lineForY(container.bottom());
    for (qsizetype line = layout.lineForY(container.top()); line <= lastLine; ++line) {
        const TextRange content = storage.lineContentRange(line);
        // A preedit shown in the line shifts the layout's positions after it.
        qsizetype preeditColumn = -1;
        const qsizetype preeditLength = layout.preeditText().size();
        if (layout.hasPreedit() && layout.preeditOffset() >= content.location && layout.preeditOffset() <= content.end())
            preeditColumn = layout.preeditOffset() - content.location;
        // Only the laid-out parts in sight: a long line is never walked whole.
        for (const Platform::LayoutManager::LinePart& part : layout.linePartsInRect(line, container)) {
            const QTextLayout* lineLayout = part.layout;
            const qreal partTop = part.origin.y();
            const int firstRow = qMax(0, int((container.top() - partTop) / rowHeight));
            const int lastRow = qMin(lineLayout->lineCount() - 1, int((container.bottom() - partTop) / rowHeight));
            for (int index = firstRow; index <= lastRow; ++index) {
                const QTextLine row = lineLayout->lineAt(index);
                const qreal left = container.left() - part.origin.x();
                const qreal right = container.right() - part.origin.x();
                const int from = qMax(row.textStart(), row.xToCursor(left) - 1);
                const int to = qMin(row.textStart() + row.textLength(), row.xToCursor(right) + 1);
                for (int position = from; position < to; ++position) {
                    qsizetype column = part.startColumn + position;
                    if (preeditColumn >= 0 && column >= preeditColumn) {
                        if (column < preeditColumn + preeditLength)
                            continue;
                        column -= preeditLength;
                    }
                    if (column >= content.length)
                        break;
                    const QChar c = text.at(content.location + column);
                    if (c != u' ' && c != QChar(0x00A0))
                        continue;
                    const QPointF baseline(part.origin.x() + row.cursorToX(position) + dotShift,
                                           partTop + index * rowHeight + layout.baselineOffset());
                    painter.drawText(baseline + origin, dot);
                }
            }
        }
    }
}

void InvisiblesPainter::colourRuns(Platform::LayoutManager& layout, const Platform::TextStorage& storage,
                                   const std::vector<TextRange>& scans, const QColor& color, int layer,
                                   TextRange cleared)
{
    std::vector<Platform::Overlay> overlays;
    for (TextRange scan : scans) {
        scan = scan.clampedTo(storage.length());
        const QString scanned = storage.substring(scan);
        for (WhitespaceRuns::Run run : WhitespaceRuns::inRange(scanned, TextRange{0, scanned.size()})) {
            run.range.location += scan.location;
            Platform::OverlayStyle style;
            style.foreground = color;
            // Tabs show as an underline under their run.
            if (run.containsTab) {
                style.underline = Platform::UnderlineStyle::Single;
                style.underlineColor = color;
            }
            overlays.push_back({run.range, style});
        }
    }
    layout.replaceOverlays(layer, cleared, std::move(overlays));
}
