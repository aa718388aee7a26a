#include "TopLevelRegions.h"

#include <QHashFunctions>

#include <algorithm>

namespace TopLevelRegions {

std::optional<std::vector<qsizetype>> cut(const QString& languageID, QStringView text, const Earlier* earlier)
{
    if (text.size() < minimumLength
        || (languageID != QLatin1String("c") && languageID != QLatin1String("cpp") && languageID != QLatin1String("json")))
        return std::nullopt;
    std::vector<qsizetype> pieces = starts(languageID, text, 16, earlier);
    qsizetype largest = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        largest = std::max(largest, (i + 1 < pieces.size() ? pieces[i + 1] : text.size()) - pieces[i]);
    if (largest > text.size() / 2)
        return std::nullopt;
    return pieces;
}

namespace {

bool isNameUnit(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
        || unit == u'_';
}

QStringView trimmedRight(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == u' ' || line[end - 1] == u'\t' || line[end - 1] == u'\r'))
        --end;
    return line.first(end);
}

// Whether a line can begin a top-level item: a declaration, a definition, a
// comment before one, an attribute or a preprocessor line that is not the
// "#else" or "#endif" of a conditional opened above it.
bool beginsItem(QStringView line)
{
    if (line.isEmpty())
        return false;
    const char16_t first = line[0].unicode();
    if (first == u'/')
        return line.size() > 1 && (line[1] == u'/' || line[1] == u'*');
    if (first == u'[')
        return line.size() > 1 && line[1] == u'[';
    if (first == u'#') {
        QStringView directive = line.sliced(1);
        while (!directive.isEmpty() && (directive[0] == u' ' || directive[0] == u'\t'))
            directive = directive.sliced(1);
        for (const char* branch : {"else", "elif", "endif"}) {
            if (directive.startsWith(QLatin1String(branch)))
                return false;
        }
        return true;
    }
    return (first < 0x80 && isNameUnit(first) && !(first >= u'0' && first <= u'9')) || (first >= 0x80 && line[0].isLetter());
}

// The end of a quoted literal that starts at `open` (its quote), on its line;
// a literal the line leaves open ends the line.
qsizetype literalEnd(QStringView text, qsizetype open, qsizetype lineEnd)
{
    const char16_t quote = text[open].unicode();
    qsizetype at = open + 1;
    while (at < lineEnd) {
        if (text[at] == u'\\')
            at += 2;
        else if (text[at] == quote)
            return at + 1;
        else
            ++at;
    }
    return lineEnd;
}

// A raw string R"delimiter( ... )delimiter" starting at its quote: the offset
// after its end (past the text when it never ends); none when the quote does
// not open one.
std::optional<qsizetype> rawStringEnd(QStringView text, qsizetype quote)
{
    if (quote == 0 || text[quote - 1] != u'R')
        return std::nullopt;
    // An encoding prefix (u8R, LR, uR, UR) may stand before the R; any other name
    // unit makes the R part of a name.
    if (quote >= 2 && isNameUnit(text[quote - 2].unicode())) {
        const char16_t prefix = text[quote - 2].unicode();
        if (prefix != u'L' && prefix != u'u' && prefix != u'U' && prefix != u'8')
            return std::nullopt;
    }
    constexpr qsizetype longestDelimiter = 16;
    const qsizetype open = text.indexOf(u'(', quote + 1);
    if (open < 0 || open - quote - 1 > longestDelimiter)
        return std::nullopt;
    const QStringView delimiter = text.sliced(quote + 1, open - quote - 1);
    for (const QChar unit : delimiter) {
        if (unit == u' ' || unit == u')' || unit == u'\\' || unit == u'\n' || unit == u'"')
            return std::nullopt;
    }
    for (qsizetype close = text.indexOf(u')', open + 1); close >= 0; close = text.indexOf(u')', close + 1)) {
        const QStringView rest = text.sliced(close + 1);
        if (rest.startsWith(delimiter) && rest.size() > delimiter.size() && rest[delimiter.size()] == u'"')
            return close + 1 + delimiter.size() + 1;
    }
    return text.size() + 1;
}

// Calls `line(lineStart, lineEnd)` for each line from `from` (a line start) to
// the text's end, until it returns false.
template <typename Line>
void forEachLine(QStringView text, qsizetype from, Line&& line)
{
    for (qsizetype lineStart = from;;) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (!line(lineStart, lineEnd) || lineEnd >= text.size())
            return;
        lineStart = lineEnd + 1;
    }
}

// The scans below read the text line by line from `from`: the text's start, or
// a start found before, where the scan's state is the same at every start
// (which is what lets a scan resume there). Each start found past `from` goes
// to `found`, which returns false to end the scan.
template <typename Found>
void scanJson(QStringView text, qsizetype from, unsigned itemsPerPiece, Found&& found)
{
    const qsizetype size = text.size();
    if (from == 0) {
        qsizetype first = 0;
        while (first < size && QChar(text[first]).isSpace())
            ++first;
        if (first >= size || text[first] != u'[')
            return;
    }
    // At a start: in the array, outside strings and comments, after a comma.
    int depth = from == 0 ? 0 : 1;
    bool inString = false;
    bool inComment = false;
    bool lastEndsItem = from > 0; // the line before ends with a comma, at depth 1
    forEachLine(text, from, [&](qsizetype lineStart, qsizetype lineEnd) {
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        qsizetype indent = 0;
        while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
            ++indent;
        if (depth == 1 && !inString && !inComment && lastEndsItem && indent < line.size()) {
            const char16_t value = line[indent].unicode();
            const bool beginsValue = value == u'{' || value == u'[' || value == u'"' || value == u'-'
                || (value >= u'0' && value <= u'9') || value == u't' || value == u'f' || value == u'n';
            // One item in about `itemsPerPiece` is chosen by its own text, so
            // that an edit elsewhere never moves the choice.
            if (lineStart > from && beginsValue && (itemsPerPiece <= 1 || qHash(line, 0) % itemsPerPiece == 0)
                && !found(lineStart))
                return false;
        }
        const char16_t* units = text.utf16();
        for (qsizetype at = lineStart; at < lineEnd; ++at) {
            const char16_t unit = units[at];
            if (inComment) {
                if (unit == u'*' && at + 1 < size && units[at + 1] == u'/') {
                    inComment = false;
                    ++at;
                }
            } else if (inString) {
                if (unit == u'\\')
                    ++at;
                else if (unit == u'"')
                    inString = false;
            } else if (unit == u'"') {
                inString = true;
            } else if (unit == u'[' || unit == u'{') {
                ++depth;
            } else if (unit == u']' || unit == u'}') {
                --depth;
            } else if (unit == u'/' && at + 1 < lineEnd && units[at + 1] == u'/') {
                break;
            } else if (unit == u'/' && at + 1 < lineEnd && units[at + 1] == u'*') {
                inComment = true;
                ++at;
            }
        }
        const QStringView trimmed = trimmedRight(line);
        lastEndsItem = depth == 1 && !inString && !inComment && trimmed.endsWith(u',');
        return true;
    });
}

template <typename Found>
void scanCode(QStringView text, qsizetype from, Found&& found)
{
    const qsizetype size = text.size();
    // Code resumes here: past a block comment or raw string reaching beyond a line.
    qsizetype resume = from;
    // At a start: the line before is blank and the one before it closing.
    bool lastClosing = false;     // the line before holds only "}" or "};"
    bool closingThenBlank = from > 0; // the line before is blank, and the one before it closing
    forEachLine(text, from, [&](qsizetype lineStart, qsizetype lineEnd) {
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        const bool inCode = lineStart >= resume;
        if (inCode && closingThenBlank && lineStart > from && beginsItem(line) && !found(lineStart))
            return false;
        const QStringView trimmed = trimmedRight(line);
        const bool closing = inCode
            && (trimmed == u"}" || trimmed == u"};"
                || (trimmed.endsWith(u");") && trimmed[0] != u' ' && trimmed[0] != u'\t'));
        closingThenBlank = inCode && trimmed.isEmpty() && lastClosing;
        lastClosing = closing;

        for (qsizetype at = std::max(lineStart, resume); at < lineEnd;) {
            const char16_t unit = text[at].unicode();
            if (unit == u'/' && at + 1 < lineEnd && text[at + 1] == u'/')
                break;
            if (unit == u'/' && at + 1 < size && text[at + 1] == u'*') {
                const qsizetype close = text.indexOf(QLatin1String("*/"), at + 2);
                resume = close < 0 ? size + 1 : close + 2;
                at = resume;
            } else if (unit == u'"') {
                if (const auto raw = rawStringEnd(text, at)) {
                    resume = *raw;
                    at = resume;
                } else {
                    at = literalEnd(text, at, lineEnd);
                }
            } else if (unit == u'\'') {
                at = literalEnd(text, at, lineEnd);
            } else {
                ++at;
            }
        }
        return true;
    });
}

} // namespace

std::vector<qsizetype> starts(const QString& languageID, QStringView text, unsigned jsonItemsPerPiece,
                              const Earlier* earlier)
{
    std::vector<qsizetype> result{0};
    qsizetype from = 0;
    // The earlier starts at and after `next` that lie past the edit, moved by it,
    // are this text's too once the scan finds one of them: from a start on, the
    // scan depends only on the text that follows, which the two texts share there.
    size_t next = 0;
    qsizetype delta = 0;
    std::span<const qsizetype> before;
    if (earlier && !earlier->starts.empty() && earlier->starts.front() == 0) {
        before = earlier->starts;
        delta = earlier->newEnd - earlier->oldEnd;
        // The last earlier start whose own line ends before the edit: the lines
        // up to it, which decide it, are the same in both texts.
        next = size_t(std::upper_bound(before.begin(), before.end(), earlier->editStart) - before.begin());
        while (next > 1) {
            const qsizetype lineEnd = text.indexOf(u'\n', before[next - 1]);
            if (lineEnd >= 0 && lineEnd < earlier->editStart)
                break;
            --next;
        }
        from = before[next - 1];
        result.assign(before.begin(), before.begin() + qsizetype(next));
    }
    const auto found = [&](qsizetype start) {
        if (!before.empty() && start >= earlier->newEnd) {
            const auto same = std::lower_bound(before.begin() + qsizetype(next), before.end(), start - delta);
            if (same != before.end() && *same == start - delta) {
                for (auto it = same; it != before.end(); ++it)
                    result.push_back(*it + delta);
                return false;
            }
        }
        result.push_back(start);
        return true;
    };
    if (languageID == QLatin1String("json"))
        scanJson(text, from, jsonItemsPerPiece, found);
    else
        scanCode(text, from, found);
    return result;
}

} // namespace TopLevelRegions
