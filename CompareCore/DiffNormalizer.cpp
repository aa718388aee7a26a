#include "DiffNormalizer.h"

#include "UnicodeText.h"

#include <vector>

namespace DiffNormalizer {

QStringList splitLines(const QString& text)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QString normalized = text;
    if (normalized.contains(u'\r')) {
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalized.replace(u'\r', u'\n');
    }
    lines = normalized.split(u'\n');
    // The piece after a final line feed is empty and makes no line.
    if (normalized.endsWith(u'\n'))
        lines.removeLast();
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
// whitespace by its first scalar. ASCII lines skip the segmentation: every unit
// is a character of its own (CR LF, the only exception, is whitespace either way).
struct Character {
    qsizetype start;
    qsizetype end;
    bool whiteSpace;
};

std::vector<Character> characters(QStringView line, bool ascii)
{
    std::vector<Character> result;
    result.reserve(std::size_t(line.size()));
    if (ascii) {
        for (qsizetype i = 0; i < line.size(); ++i)
            result.push_back({i, i + 1, UnicodeText::isWhiteSpace(line[i].unicode())});
        return result;
    }
    qsizetype start = 0;
    for (qsizetype end : UnicodeText::composedSequenceEnds(line)) {
        result.push_back({start, end, UnicodeText::isWhiteSpace(UnicodeText::scalarAt(line, start))});
        start = end;
    }
    return result;
}

void removeAllWhiteSpace(QStringView line, bool ascii, QString& key)
{
    if (ascii) {
        key.resize(line.size());
        QChar* out = key.data();
        for (QChar c : line) {
            const char16_t unit = c.unicode();
            // White_Space in ASCII: tab to carriage return, and space.
            if (unit != u' ' && (unit < 0x09 || unit > 0x0D))
                *out++ = c;
        }
        key.truncate(out - key.constData());
        return;
    }
    for (const Character& c : characters(line, ascii)) {
        if (!c.whiteSpace)
            key.append(line.sliced(c.start, c.end - c.start));
    }
}

void collapseWhiteSpace(QStringView line, bool ascii, QString& key)
{
    bool pendingSpace = false;
    for (const Character& c : characters(line, ascii)) {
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

void lowerAscii(QString& text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
}

} // namespace

void comparisonKey(QStringView line, const DiffOptions& options, QString& key)
{
    const bool ascii = UnicodeText::isAscii(line);
    key.resize(0);
    switch (options.whitespace) {
    case WhitespaceMode::none: key.append(line); break;
    case WhitespaceMode::all: removeAllWhiteSpace(line, ascii, key); break;
    case WhitespaceMode::leadingTrailing: key.append(trimmingSpacesAndTabs(line)); break;
    case WhitespaceMode::amount: collapseWhiteSpace(line, ascii, key); break;
    }
    if (options.ignoreCase) {
        if (ascii)
            lowerAscii(key);
        else
            key = key.toLower();
    }
    if (!ascii)
        key = UnicodeText::canonicalKey(std::move(key));
}

QString comparisonKey(QStringView line, const DiffOptions& options)
{
    QString key;
    comparisonKey(line, options, key);
    return key;
}

} // namespace DiffNormalizer
