#include "DiffNormalizer.h"

#include "LargeBuffers.h"
#include "UnicodeText.h"

#include <type_traits>
#include <vector>

namespace DiffNormalizer {

QString withLineFeeds(const QString& text)
{
    if (!text.contains(u'\r'))
        return text;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    return normalized;
}

std::vector<QStringView> lineViews(QStringView text)
{
    std::vector<QStringView> lines;
    // Counted first, so that a long text's views are never moved while they grow.
    LargeBuffers::reserveLarge(lines, std::size_t(text.count(u'\n') + 1));
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        lines.push_back(text.sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

QStringList splitLines(const QString& text)
{
    const QString normalized = withLineFeeds(text);
    const std::vector<QStringView> views = lineViews(normalized);
    QStringList lines;
    lines.reserve(qsizetype(views.size()));
    for (const QStringView view : views)
        lines.append(view.toString());
    return lines;
}

QString joinLines(const QStringList& lines, const QString& lineEnding, bool trailingNewline)
{
    if (lines.isEmpty())
        return {};
    QString joined = lines.join(lineEnding);
    if (trailingNewline)
        joined += lineEnding;
    return joined;
}

namespace {

// The line cut into its characters (composed sequences), each marked as
// whitespace by its first scalar.
struct Character {
    qsizetype start;
    qsizetype end;
    bool whiteSpace;
};

std::vector<Character> characters(QStringView line)
{
    std::vector<Character> result;
    result.reserve(std::size_t(line.size()));
    qsizetype start = 0;
    for (qsizetype end : UnicodeText::composedSequenceEnds(line)) {
        result.push_back({start, end, UnicodeText::isWhiteSpace(UnicodeText::scalarAt(line, start))});
        start = end;
    }
    return result;
}

void removeAllWhiteSpace(QStringView line, QString& key)
{
    for (const Character& c : characters(line)) {
        if (!c.whiteSpace)
            key.append(line.sliced(c.start, c.end - c.start));
    }
}

void collapseWhiteSpace(QStringView line, QString& key)
{
    bool pendingSpace = false;
    for (const Character& c : characters(line)) {
        if (c.whiteSpace) {
            pendingSpace = !key.isEmpty();
            continue;
        }
        if (pendingSpace)
            key.append(u' ');
        pendingSpace = false;
        key.append(line.sliced(c.start, c.end - c.start));
    }
}

// Trimming looks at scalars, not composed characters: a space that carries a
// combining mark is trimmed and the mark stays.
QStringView trimmingSpacesAndTabs(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end) {
        const char32_t scalar = UnicodeText::scalarAt(line, start);
        if (!UnicodeText::isSpaceOrTab(scalar))
            break;
        start += QChar::requiresSurrogates(scalar) ? 2 : 1;
    }
    while (end > start) {
        qsizetype last = end - 1;
        if (last > start && line[last].isLowSurrogate() && line[last - 1].isHighSurrogate())
            --last;
        if (!UnicodeText::isSpaceOrTab(UnicodeText::scalarAt(line, last)))
            break;
        end = last;
    }
    return line.sliced(start, end - start);
}

// White_Space in ASCII: tab to carriage return, and space.
constexpr bool isAsciiWhiteSpace(char16_t unit)
{
    // One shift and a mask instead of comparisons: every unit of every line
    // of a comparison is tested here, and whether it is whitespace is too
    // irregular in source text for a branch to be predicted.
    constexpr quint64 whiteSpaceBelow64 = (1ull << u' ') | (0x1Full << 0x09);
    return unit < 64 && ((whiteSpaceBelow64 >> unit) & 1) != 0;
}

constexpr char16_t lowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

} // namespace

QString comparisonKey(QStringView line, const DiffOptions& options)
{
    return KeyBuilder(options).key(line).toString();
}

QStringView KeyBuilder::key(QStringView line)
{
    if (UnicodeText::isAscii(line))
        return asciiKey(line.utf16(), line.size());
    m_text.resize(0);
    switch (m_options.whitespace) {
    case WhitespaceMode::none: m_text.append(line); break;
    case WhitespaceMode::all: removeAllWhiteSpace(line, m_text); break;
    case WhitespaceMode::leadingTrailing: m_text.append(trimmingSpacesAndTabs(line)); break;
    case WhitespaceMode::amount: collapseWhiteSpace(line, m_text); break;
    }
    if (m_options.ignoreCase)
        m_text = m_text.toLower();
    m_text = UnicodeText::canonicalKey(std::move(m_text));
    return m_text;
}

QStringView KeyBuilder::key(QLatin1StringView line)
{
    if (UnicodeText::isAscii(line))
        return asciiKey(line.data(), line.size());
    m_wide = line;
    return key(QStringView(m_wide));
}

// ASCII lines need neither segmentation nor composition, and every key is at
// most as long as its line; a key that is a stretch of a UTF-16 line is that
// stretch. Bytes are widened into the builder's buffer as they are copied.
template <typename Unit>
QStringView KeyBuilder::asciiKey(const Unit* units, qsizetype size)
{
    const bool lower = m_options.ignoreCase;
    qsizetype start = 0;
    qsizetype end = size;
    switch (m_options.whitespace) {
    case WhitespaceMode::none:
        break;
    case WhitespaceMode::leadingTrailing:
        while (start < end && (units[start] == ' ' || units[start] == '\t'))
            ++start;
        while (end > start && (units[end - 1] == ' ' || units[end - 1] == '\t'))
            --end;
        break;
    case WhitespaceMode::all: {
        // Every unit is written and only the kept ones advance the end.
        char16_t* out = buffer(size);
        qsizetype length = 0;
        if (lower) {
            for (qsizetype i = 0; i < size; ++i) {
                const auto unit = char16_t(units[i]);
                out[length] = lowerAscii(unit);
                length += !isAsciiWhiteSpace(unit);
            }
        } else {
            for (qsizetype i = 0; i < size; ++i) {
                const auto unit = char16_t(units[i]);
                out[length] = unit;
                length += !isAsciiWhiteSpace(unit);
            }
        }
        return QStringView(out, length);
    }
    case WhitespaceMode::amount: {
        char16_t* out = buffer(size);
        qsizetype length = 0;
        bool pendingSpace = false;
        for (qsizetype i = 0; i < size; ++i) {
            const auto unit = char16_t(units[i]);
            if (isAsciiWhiteSpace(unit)) {
                pendingSpace = length > 0;
                continue;
            }
            if (pendingSpace)
                out[length++] = u' ';
            pendingSpace = false;
            out[length++] = lower ? lowerAscii(unit) : unit;
        }
        return QStringView(out, length);
    }
    }
    if constexpr (std::is_same_v<Unit, char16_t>) {
        if (!lower)
            return QStringView(units + start, end - start);
    }
    char16_t* out = buffer(end - start);
    for (qsizetype i = start; i < end; ++i)
        out[i - start] = lower ? lowerAscii(char16_t(units[i])) : char16_t(units[i]);
    return QStringView(out, end - start);
}

char16_t* KeyBuilder::buffer(qsizetype size)
{
    if (qsizetype(m_buffer.size()) < size)
        m_buffer.resize(std::size_t(size));
    return m_buffer.data();
}

} // namespace DiffNormalizer
