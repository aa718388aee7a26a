#include "LineBlock.h"

#include "NaturalOrder.h"

#include <QSet>

#include <algorithm>
#include <numeric>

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

QString sorted(const QString& block, bool descending)
{
    LineBlock::Lines lines = LineBlock::Lines::read(block);
    const std::vector<QByteArray> keys = NaturalOrder::sortKeys(lines.lines);
    std::vector<qsizetype> order(std::size_t(lines.lines.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return descending ? keys[std::size_t(b)] < keys[std::size_t(a)] : keys[std::size_t(a)] < keys[std::size_t(b)];
    });
    QStringList result;
    result.reserve(lines.lines.size());
    for (qsizetype index : order)
        result.append(lines.lines[index]);
    lines.lines = std::move(result);
    return lines.text();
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
    Lines lines = Lines::read(block);
    QSet<QString> seen;
    seen.reserve(lines.lines.size());
    QStringList kept;
    for (QString& line : lines.lines) {
        // Composed and decomposed forms of one text are one line.
        const qsizetype before = seen.size();
        seen.insert(line.normalized(QString::NormalizationForm_C));
        if (seen.size() != before)
            kept.append(std::move(line));
    }
    lines.lines = std::move(kept);
    return lines.text();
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
