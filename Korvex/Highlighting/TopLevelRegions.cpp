#include "TopLevelRegions.h"

#include <algorithm>

namespace TopLevelRegions {

std::optional<std::vector<qsizetype>> cut(const QString& languageID, QStringView text)
{
    if (text.size() < minimumLength
        || (languageID != QLatin1String("c") && languageID != QLatin1String("cpp") && languageID != QLatin1String("json")))
        return std::nullopt;
    std::vector<qsizetype> pieces = starts(languageID, text);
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

std::vector<qsizetype> jsonStarts(QStringView text)
{
    std::vector<qsizetype> result{0};
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && QChar(text[first]).isSpace())
        ++first;
    if (first >= size || text[first] != u'[')
        return result;
    int depth = 0;
    bool inString = false;
    bool inComment = false;
    bool lastEndsItem = false; // the line before ends with a comma, at depth 1
    qsizetype lineStart = 0;
    for (;;) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = size;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        qsizetype indent = 0;
        while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
            ++indent;
        if (depth == 1 && !inString && !inComment && lastEndsItem && indent < line.size()) {
            const char16_t value = line[indent].unicode();
            if (value == u'{' || value == u'[' || value == u'"' || value == u'-' || (value >= u'0' && value <= u'9')
                || value == u't' || value == u'f' || value == u'n')
                result.push_back(lineStart);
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
        if (lineEnd >= size)
            break;
        lineStart = lineEnd + 1;
    }
    return result;
}

std::vector<qsizetype> codeStarts(QStringView text)
{
    std::vector<qsizetype> result{0};
    const qsizetype size = text.size();
    // Code resumes here: past a block comment or raw string reaching beyond a line.
    qsizetype resume = 0;
    bool lastClosing = false;     // the line before holds only "}" or "};"
    bool closingThenBlank = false; // the line before is blank, and the one before it closing
    qsizetype lineStart = 0;
    for (;;) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = size;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        const bool inCode = lineStart >= resume;
        if (inCode && closingThenBlank && lineStart > 0 && beginsItem(line))
            result.push_back(lineStart);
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
        if (lineEnd >= size)
            break;
        lineStart = lineEnd + 1;
    }
    return result;
}

} // namespace

std::vector<qsizetype> starts(const QString& languageID, QStringView text)
{
    if (languageID == QLatin1String("json"))
        return jsonStarts(text);
    return codeStarts(text);
}

} // namespace TopLevelRegions
