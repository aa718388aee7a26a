#include "LineNumberGutter.h"

#include "SystemColors.h"

#include <Platform/Text/LayoutManager.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QFontMetricsF>

#include <cmath>

namespace {

// Enough for any screen; past it a text scrolled far is still cheap to place.
constexpr int maximumLabels = 300;

} // namespace

const QString LineNumberGutter::bookmarkMark = QStringLiteral("● ");

LineNumberGutter::LineNumberGutter(QFont font)
    : m_font(std::move(font))
    , m_numberColor(SystemColors::secondaryLabel())
{
    const QFontMetricsF metrics(m_font);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        m_digitWidth = qMax(m_digitWidth, metrics.horizontalAdvance(QChar(c)));
    m_markWidth = metrics.horizontalAdvance(bookmarkMark);
}

void LineNumberGutter::setNumberColor(const QColor& color)
{
    m_numberColor = color;
    for (DecorationLabel& numberLabel : m_labels) {
        if (!numberLabel.text.startsWith(bookmarkMark))
            numberLabel.textColor = color;
    }
}

qreal LineNumberGutter::widthFor(qsizetype highestNumber, bool withBookmarks) const
{
    const qsizetype digits = QString::number(qMax<qsizetype>(1, highestNumber)).size();
    const qreal text = (withBookmarks ? m_markWidth : 0) + m_digitWidth * qreal(digits);
    // The label draws its text inside its own padding: without it the first
    // digit of the widest number was clipped.
    return qMax(standardWidth, std::ceil(text + DecorationLabel::textPadding) + margins);
}

void LineNumberGutter::place(const Platform::TextStorage& storage, Platform::LayoutManager& layout,
                             qsizetype firstLine, QPointF origin, qreal viewHeight, qreal gutterWidth,
                             const QSet<qsizetype>& bookmarked, const QList<qsizetype>& numbers)
{
    qsizetype used = 0;
    const qreal labelWidth = qMax<qreal>(gutterWidth - margins, 10);
    for (qsizetype line = firstLine; line < storage.lineCount() && used < maximumLabels; ++line) {
        const QRectF lineRect = layout.lineRect(line);
        const qreal y = lineRect.top() + origin.y();
        if (y > viewHeight)
            break;
        if (y + lineRect.height() < 0)
            continue;
        const qsizetype number = line < numbers.size() ? numbers[line] : line + 1;
        const bool isBookmarked = bookmarked.contains(number);
        DecorationLabel& numberLabel = label(used++);
        numberLabel.text = (isBookmarked ? bookmarkMark : QString()) + QString::number(number);
        numberLabel.textColor = isBookmarked ? SystemColors::orange() : m_numberColor;
        // The number sits in the first row of its line.
        numberLabel.frame = QRectF(4, y, labelWidth, qMax<qreal>(layout.rowHeight(), 10));
        numberLabel.hidden = false;
    }
    for (std::size_t i = std::size_t(used); i < m_labels.size(); ++i)
        m_labels[i].hidden = true;
}

void LineNumberGutter::hideAll()
{
    for (DecorationLabel& numberLabel : m_labels)
        numberLabel.hidden = true;
}

DecorationLabel& LineNumberGutter::label(qsizetype index)
{
    while (qsizetype(m_labels.size()) <= index) {
        DecorationLabel created;
        created.font = m_font;
        created.textColor = m_numberColor;
        created.alignment = Qt::AlignRight | Qt::AlignVCenter;
        created.hidden = true;
        m_labels.push_back(created);
    }
    return m_labels[std::size_t(index)];
}

std::vector<qsizetype> LineNumberGutter::shownNumbers() const
{
    std::vector<qsizetype> numbers;
    for (const DecorationLabel& numberLabel : m_labels) {
        if (numberLabel.hidden)
            continue;
        QString text = numberLabel.text;
        if (text.startsWith(bookmarkMark))
            text.remove(0, bookmarkMark.size());
        numbers.push_back(text.trimmed().toLongLong());
    }
    return numbers;
}
