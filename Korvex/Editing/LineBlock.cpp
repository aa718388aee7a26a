#include "LineBlock.h"

#include "NaturalOrder.h"

#include <QSet>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedOfBlanks(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.sliced(start, end - start);
}

// The lines of a block as views into it, read as Lines::read reads them.
struct LineViews {
    std::vector<QStringView> lines;
    bool trailingNewline = false;

    explicit LineViews(QStringView block)
    {
        qsizetype start = 0;
        for (qsizetype end = block.indexOf(u'\n'); end >= 0; end = block.indexOf(u'\n', start)) {
            lines.push_back(block.sliced(start, end - start));
            start = end + 1;
        }
        lines.push_back(block.sliced(start));
        if (lines.size() >= 2 && lines.back().isEmpty()) {
            lines.pop_back();
            trailingNewline = true;
        }
    }

    // The lines in `order` (indices into lines), joined as Lines::text joins them.
    QString text(const std::vector<qsizetype>& order, qsizetype sizeHint) const
    {
        QString text;
        text.reserve(sizeHint);
        for (std::size_t position = 0; position < order.size(); ++position) {
            if (position > 0)
                text.append(u'\n');
            text.append(lines[std::size_t(order[position])]);
        }
        if (trailingNewline)
            text.append(u'\n');
        return text;
    }
};

QString sorted(const QString& block, bool descending)
{
    const LineViews lines(block);
    return lines.text(NaturalOrder::stableOrder(lines.lines, descending), block.size());
}

// Text that normalization to NFC leaves as it is: nothing from the combining
// marks (U+0300) on, where composition and reordering start.
bool isPlainlyComposed(QStringView text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x300; });
}

} // namespace

LineBlock::Lines LineBlock::Lines::read(const QString& block)
{
    Lines result;
    result.lines = block.split(u'\n');
    if (result.lines.size() >= 2 && result.lines.back().isEmpty()) {
        result.lines.removeLast();
        result.trailingNewline = true;
    }
    return result;
}

QString LineBlock::Lines::text() const
{
    QString text = lines.join(u'\n');
    if (trailingNewline)
        text.append(u'\n');
    return text;
}

QString LineBlock::sortedAscending(const QString& block)
{
    return sorted(block, false);
}

QString LineBlock::sortedDescending(const QString& block)
{
    return sorted(block, true);
}

QString LineBlock::reversed(const QString& block)
{
    Lines lines = Lines::read(block);
    std::reverse(lines.lines.begin(), lines.lines.end());
    return lines.text();
}

QString LineBlock::unique(const QString& block)
{
    const LineViews lines(block);
    // The forms a line is compared in: the line itself, or its composed copy.
    std::deque<QString> composed;
    QSet<QStringView> seen;
    seen.reserve(qsizetype(lines.lines.size()));
    std::vector<qsizetype> kept;
    for (std::size_t index = 0; index < lines.lines.size(); ++index) {
        QStringView line = lines.lines[index];
        // Composed and decomposed forms of one text are one line.
        if (!isPlainlyComposed(line))
            line = composed.emplace_back(line.toString().normalized(QString::NormalizationForm_C));
        const qsizetype before = seen.size();
        seen.insert(line);
        if (seen.size() != before)
            kept.push_back(qsizetype(index));
    }
    return lines.text(kept, block.size());
}

QString LineBlock::joined(const QString& block)
{
    Lines lines = Lines::read(block);
    QStringList words;
    for (const QString& line : std::as_const(lines.lines)) {
        const QStringView trimmed = trimmedOfBlanks(line);
        if (!trimmed.isEmpty())
            words.append(trimmed.toString());
    }
    lines.lines = QStringList{words.join(u' ')};
    return lines.text();
}

QString LineBlock::duplicated(const QString& block)
{
    Lines lines = Lines::read(block);
    lines.lines += QStringList(lines.lines);
    lines.trailingNewline = true;
    return lines.text();
}
