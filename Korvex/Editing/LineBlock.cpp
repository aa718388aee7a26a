#include "LineBlock.h"

#include "FirstOccurrences.h"
#include "NaturalOrder.h"

#include <Platform/Foundation/Dispatch.h>

#include <QThread>

#include <algorithm>
#include <memory>
#include <numeric>
#include <span>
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
    std::span<const QStringView> lines;
    bool trailingNewline = false;

    explicit LineViews(QStringView block)
    {
        // The line feeds of a large block are counted by slices on several
        // threads, then each slice's lines written by the thread that counted
        // them into memory sized here: the pages of the views are first touched
        // on every core, and no thread allocates, so none waits on the others'
        // allocator locks.
        constexpr qsizetype unitsPerSlice = 1 << 18;
        const std::size_t slices = std::size_t(
            std::clamp<qsizetype>(block.size() / unitsPerSlice, 1, std::clamp(QThread::idealThreadCount(), 1, 16)));
        const auto bound = [&](std::size_t slice) { return block.size() * qsizetype(slice) / qsizetype(slices); };
        const auto part = [&](std::size_t slice) { return block.sliced(bound(slice), bound(slice + 1) - bound(slice)); };
        // The index of each slice's first line.
        std::vector<std::size_t> firstLine(slices + 1, 0);
        Platform::Dispatch::concurrentPerform(
            slices, [&](std::size_t slice) { firstLine[slice + 1] = std::size_t(part(slice).count(u'\n')); });
        std::partial_sum(firstLine.begin(), firstLine.end(), firstLine.begin());
        std::size_t count = firstLine[slices] + 1;
        // Raw memory: QStringView's own constructor would write every view first.
        m_storage.reset(static_cast<QStringView*>(::operator new(count * sizeof(QStringView))));
        // Each slice writes the lines its feeds close but the first, whose
        // start lies in a slice before; those are written here after.
        std::vector<qsizetype> firstFeed(slices, -1);
        std::vector<qsizetype> lastFeed(slices, -1);
        Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
            const QStringView own = part(slice);
            QStringView* line = m_storage.get() + firstLine[slice];
            qsizetype previous = -1;
            for (qsizetype at = own.indexOf(u'\n'); at >= 0; at = own.indexOf(u'\n', at + 1)) {
                if (previous >= 0)
                    new (line) QStringView(own.sliced(previous + 1, at - previous - 1));
                else
                    firstFeed[slice] = bound(slice) + at;
                previous = at;
                ++line;
            }
            if (previous >= 0)
                lastFeed[slice] = bound(slice) + previous;
        });
        qsizetype start = 0;
        for (std::size_t slice = 0; slice < slices; ++slice) {
            if (firstFeed[slice] < 0)
                continue;
            new (m_storage.get() + firstLine[slice]) QStringView(block.sliced(start, firstFeed[slice] - start));
            start = lastFeed[slice] + 1;
        }
        new (m_storage.get() + count - 1) QStringView(block.sliced(start));
        if (count >= 2 && m_storage.get()[count - 1].isEmpty()) {
            --count;
            trailingNewline = true;
        }
        lines = std::span<const QStringView>(m_storage.get(), count);
    }

    // The lines in `order` (indices into lines), joined as Lines::text joins
    // them. Large blocks are copied by several threads, each into its own part
    // of the text, sized once.
    QString text(const std::vector<qsizetype>& order) const
    {
        constexpr std::size_t linesPerSlice = 16384;
        const std::size_t count = order.size();
        const std::size_t slices =
            std::clamp<std::size_t>(count / linesPerSlice, 1, std::size_t(std::clamp(QThread::idealThreadCount(), 1, 16)));
        const auto first = [&](std::size_t slice) { return count * slice / slices; };
        // Where each slice starts: every line but the first follows an LF.
        std::vector<qsizetype> offsets(slices + 1, 0);
        Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
            qsizetype units = 0;
            for (std::size_t position = first(slice); position < first(slice + 1); ++position)
                units += lines[std::size_t(order[position])].size() + 1;
            offsets[slice + 1] = units;
        });
        std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
        const qsizetype total = std::max<qsizetype>(offsets[slices] - 1, 0) + (trailingNewline ? 1 : 0);
        QString text(total, Qt::Uninitialized);
        char16_t* const written = reinterpret_cast<char16_t*>(text.data());
        Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
            char16_t* at = written + std::max<qsizetype>(offsets[slice] - 1, 0);
            for (std::size_t position = first(slice); position < first(slice + 1); ++position) {
                if (position > 0)
                    *at++ = u'\n';
                const QStringView line = lines[std::size_t(order[position])];
                at = std::copy_n(line.utf16(), line.size(), at);
            }
        });
        if (trailingNewline)
            written[total - 1] = u'\n';
        return text;
    }

private:
    struct Release {
        void operator()(QStringView* views) const { ::operator delete(views); }
    };
    std::unique_ptr<QStringView, Release> m_storage;
};

QString sorted(const QString& block, bool descending)
{
    const LineViews lines(block);
    return lines.text(NaturalOrder::stableOrder(lines.lines, descending));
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
    return lines.text(FirstOccurrences::of(lines.lines));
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
