#include "RawHTMLSanitizer.h"

#include "HTMLEntityTable.h"
#include "MarkdownEscape.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Elements whose content is code, embedded documents or foreign markup: the
// whole element goes, not only its tags. Sorted: looked up for every tag.
constexpr std::array<std::u16string_view, 24> kDroppedWithContent{
    u"applet", u"audio",    u"button",   u"canvas", u"embed",  u"form",     u"frame",  u"frameset",
    u"iframe", u"input",    u"math",     u"noembed", u"noframes", u"noscript", u"object", u"script",
    u"select", u"style",    u"svg",      u"template", u"textarea", u"title",  u"video",  u"xmp",
};
static_assert(std::is_sorted(kDroppedWithContent.begin(), kDroppedWithContent.end()));

std::u16string_view stdView(QStringView text)
{
    return {text.utf16(), size_t(text.size())};
}

// The element's place in the list above, none when it is not dropped.
std::optional<qsizetype> droppedElement(QStringView name)
{
    // Most tags are of other lengths ("b", "p", "div" end tags come by the
    // thousand): they need no search.
    static constexpr auto length = [](std::u16string_view element) { return element.size(); };
    static constexpr size_t kShortest = length(std::ranges::min(kDroppedWithContent, {}, length));
    static constexpr size_t kLongest = length(std::ranges::max(kDroppedWithContent, {}, length));
    if (size_t(name.size()) < kShortest || size_t(name.size()) > kLongest)
        return std::nullopt;
    const std::u16string_view key = stdView(name);
    const auto found = std::lower_bound(kDroppedWithContent.begin(), kDroppedWithContent.end(), key);
    if (found == kDroppedWithContent.end() || *found != key)
        return std::nullopt;
    return found - kDroppedWithContent.begin();
}

// Allowed tags with the attributes each keeps. Identifiers, names, classes,
// styles and every event handler are left out: they could reach the page's
// own elements, globals and scripts.
const QHash<QString, QSet<QString>>& allowedTags()
{
    static const QHash<QString, QSet<QString>> tags = [] {
        QHash<QString, QSet<QString>> t;
        const QSet<QString> common{QStringLiteral("title"), QStringLiteral("lang"), QStringLiteral("dir")};
        const QSet<QString> aligned = common + QSet<QString>{QStringLiteral("align")};
        for (const char* name : {"b", "i", "u", "s", "em", "strong", "small", "big", "mark", "sub", "sup", "kbd",
                                 "samp", "var", "code", "tt", "abbr", "dfn", "cite", "bdi", "bdo", "span", "strike",
                                 "br", "wbr", "ruby", "rt", "rp", "summary", "figcaption", "figure", "dl", "dt", "dd",
                                 "ul", "pre", "tbody", "thead", "tfoot", "caption", "center"})
            t.insert(QString::fromLatin1(name), common);
        for (const char* name : {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "table", "tr"})
            t.insert(QString::fromLatin1(name), aligned);
        t.insert(QStringLiteral("a"), common + QSet<QString>{QStringLiteral("href")});
        t.insert(QStringLiteral("img"), common + QSet<QString>{QStringLiteral("src"), QStringLiteral("alt"),
                                                                 QStringLiteral("width"), QStringLiteral("height")});
        for (const char* name : {"td", "th"})
            t.insert(QString::fromLatin1(name), aligned + QSet<QString>{QStringLiteral("colspan"), QStringLiteral("rowspan")});
        for (const char* name : {"col", "colgroup"})
            t.insert(QString::fromLatin1(name), aligned + QSet<QString>{QStringLiteral("span")});
        t.insert(QStringLiteral("ol"), common + QSet<QString>{QStringLiteral("start"), QStringLiteral("type"),
                                                                QStringLiteral("reversed")});
        t.insert(QStringLiteral("li"), common + QSet<QString>{QStringLiteral("value")});
        t.insert(QStringLiteral("details"), common + QSet<QString>{QStringLiteral("open")});
        for (const char* name : {"blockquote", "q", "del", "ins"})
            t.insert(QString::fromLatin1(name), common + QSet<QString>{QStringLiteral("cite"), QStringLiteral("datetime")});
        t.insert(QStringLiteral("time"), common + QSet<QString>{QStringLiteral("datetime")});
        return t;
    }();
    return tags;
}

// The attributes the tag keeps, none when the tag is not allowed. A sorted
// copy of the table: hashing every tag's name cost more than the search.
const QSet<QString>* allowedAttributes(QStringView name)
{
    using Entry = std::pair<std::u16string_view, const QSet<QString>*>;
    static const std::vector<Entry> sorted = [] {
        std::vector<Entry> entries;
        for (auto it = allowedTags().cbegin(); it != allowedTags().cend(); ++it)
            entries.emplace_back(stdView(it.key()), &it.value());
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    const std::u16string_view key = stdView(name);
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), key,
                                        [](const Entry& entry, std::u16string_view k) { return entry.first < k; });
    return found != sorted.end() && found->first == key ? found->second : nullptr;
}

bool isURLAttribute(const QString& name)
{
    return name == QLatin1String("href") || name == QLatin1String("src") || name == QLatin1String("cite");
}

bool isVoid(const QString& name)
{
    return name == QLatin1String("br") || name == QLatin1String("hr") || name == QLatin1String("img")
        || name == QLatin1String("wbr") || name == QLatin1String("col");
}

bool isHTMLSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool isASCIILetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// text[start, start + length) lowered. Where it is lowercase ASCII already,
// the common case, the result shares `text` instead of copying it: it must not
// outlive it.
QString lowerName(const QString& text, qsizetype start, qsizetype length)
{
    const QStringView name = QStringView(text).sliced(start, length);
    const bool lower = std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z');
    });
    return lower ? QString::fromRawData(name.data(), length) : name.toString().toLower();
}

struct Tag {
    QString name; // shares the fragment's text where it can
    bool closing = false;
    qsizetype attributesStart = 0; // index after the name
    qsizetype end = 0;             // index after ">"
};

// Reads the attributes from text[i] on, the way a browser does, handing each
// name and value (entities not yet decoded) to `visit` as written, duplicates
// included. Returns the index after the tag's ">", none when the text ends
// inside the tag. Nothing is copied: a hostile tag of hundreds of thousands of
// attributes that never ends costs one pass.
template<typename Visit>
std::optional<qsizetype> readAttributes(QStringView text, qsizetype i, Visit visit)
{
    const qsizetype n = text.size();
    while (true) {
        while (i < n && (isHTMLSpace(text[i]) || text[i] == u'/'))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (text[i] == u'>')
            return i + 1;
        const qsizetype nameStart = i;
        ++i; // the first character may be "="
        while (i < n && !isHTMLSpace(text[i]) && text[i] != u'/' && text[i] != u'>' && text[i] != u'=')
            ++i;
        const QStringView name = text.sliced(nameStart, i - nameStart);
        QStringView value;
        qsizetype j = i;
        while (j < n && isHTMLSpace(text[j]))
            ++j;
        if (j < n && text[j] == u'=') {
            i = j + 1;
            while (i < n && isHTMLSpace(text[i]))
                ++i;
            if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                const qsizetype close = text.indexOf(text[i], i + 1);
                if (close < 0)
                    return std::nullopt;
                value = text.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isHTMLSpace(text[i]) && text[i] != u'>')
                    ++i;
                value = text.sliced(valueStart, i - valueStart);
            }
        }
        visit(name, value);
    }
}

// Reads the tag that starts at text[start] == '<'. None when the fragment ends
// inside it: a browser drops such a tag, and so do we. The attributes are read
// again only where the tag is written out.
std::optional<Tag> readTag(const QString& text, qsizetype start)
{
    const qsizetype n = text.size();
    Tag tag;
    qsizetype i = start + 1;
    if (i < n && text.at(i) == u'/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && !isHTMLSpace(text.at(i)) && text.at(i) != u'/' && text.at(i) != u'>')
        ++i;
    tag.attributesStart = i;
    const std::optional<qsizetype> end = readAttributes(text, i, [](QStringView, QStringView) {});
    if (!end)
        return std::nullopt;
    tag.end = *end;
    tag.name = lowerName(text, nameStart, tag.attributesStart - nameStart);
    return tag;
}

// Whether text[i] == '&' opens a character reference: "&#digits", "&#xhex"
// (";" optional) or "&name;".
bool opensReference(QStringView text, qsizetype i)
{
    qsizetype j = i + 1;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isHex = [&](QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    if (j < text.size() && text.at(j) == u'#') {
        ++j;
        const bool hex = j < text.size() && (text.at(j) == u'x' || text.at(j) == u'X');
        if (hex)
            ++j;
        return j < text.size() && (hex ? isHex(text.at(j)) : isDigit(text.at(j)));
    }
    if (j >= text.size() || !isASCIILetter(text.at(j)))
        return false;
    while (j < text.size() && (isASCIILetter(text.at(j)) || isDigit(text.at(j))))
        ++j;
    return j < text.size() && text.at(j) == u';';
}

// Text between tags: character references stay (they cannot open markup), a
// bare "&" and any "<" or ">" are escaped.
void appendText(QString& out, QStringView text)
{
    qsizetype plainStart = 0; // the run of characters written as they are
    const auto escape = [&](qsizetype i, QStringView entity) {
        out += text.sliced(plainStart, i - plainStart);
        out += entity;
        plainStart = i + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'>')
            escape(i, u"&gt;");
        else if (c == u'<')
            escape(i, u"&lt;");
        else if (c == u'&' && !opensReference(text, i))
            escape(i, u"&amp;");
    }
    out += text.sliced(plainStart);
}

// Where the dropped elements end. Built on first need with one scan of the
// fragment, then read with one cursor per name that only moves forward: the
// dropped elements come in text order, so finding every element's end costs
// one pass however many of them never close.
class DroppedEndTags {
public:
    explicit DroppedEndTags(const QString& text) : m_text(text) {}

    // The index after the first "</name…>" that starts at or after `from`,
    // the element named by its place in the dropped elements' list.
    std::optional<qsizetype> endAfter(qsizetype element, qsizetype from)
    {
        if (!m_built)
            build();
        const QList<std::pair<qsizetype, qsizetype>>& ends = m_ends[element].ends;
        qsizetype& cursor = m_ends[element].cursor;
        while (cursor < ends.size() && ends.at(cursor).first < from)
            ++cursor;
        if (cursor == ends.size())
            return std::nullopt;
        return ends.at(cursor).second;
    }

private:
    // Each end tag runs to the next ">", one after the other, and nesting is
    // ignored: the first end tag of the name closes the element, and what
    // follows it is sanitized like any other markup.
    void build()
    {
        m_built = true;
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while ((i = m_text.indexOf(u'<', i)) >= 0) {
            if (i + 1 >= n || m_text.at(i + 1) != u'/') {
                ++i;
                continue;
            }
            const qsizetype nameStart = i + 2;
            if (nameStart >= n || !isASCIILetter(m_text.at(nameStart))) {
                i = nameStart;
                continue;
            }
            qsizetype nameEnd = nameStart;
            while (nameEnd < n && !isHTMLSpace(m_text.at(nameEnd)) && m_text.at(nameEnd) != u'/' && m_text.at(nameEnd) != u'>')
                ++nameEnd;
            const qsizetype close = m_text.indexOf(u'>', nameEnd);
            if (close < 0)
                return; // no later end tag can be finished either
            const QString name = lowerName(m_text, nameStart, nameEnd - nameStart);
            if (const std::optional<qsizetype> element = droppedElement(name))
                m_ends[*element].ends.append({i, close + 1});
            i = close + 1;
        }
    }

    const QString& m_text;
    bool m_built = false;
    struct Ends {
        QList<std::pair<qsizetype, qsizetype>> ends; // where each starts, the index after it
        qsizetype cursor = 0;                        // the first not yet passed
    };
    std::array<Ends, kDroppedWithContent.size()> m_ends;
};

void appendStartTag(QString& out, QStringView text, const Tag& tag, const QSet<QString>& allowedAttributes)
{
    out += u'<';
    out += tag.name;
    // The first attribute of a name counts, as in a browser; only allowed
    // names need remembering, the others are never written.
    QVarLengthArray<QString, 8> seen;
    readAttributes(text, tag.attributesStart, [&](QStringView written, QStringView writtenValue) {
        const QString name = written.toString().toLower();
        if (!allowedAttributes.contains(name) || std::find(seen.cbegin(), seen.cend(), name) != seen.cend())
            return;
        seen.append(name);
        const QString value = RawHTMLSanitizer::decodeEntities(writtenValue.toString());
        if (isURLAttribute(name) && !RawHTMLSanitizer::isSafeURL(value, tag.name == QLatin1String("img")))
            return;
        out += u' ';
        out += name;
        out += u"=\"";
        out += markdownEscapeHTML(value);
        out += u'"';
    });
    out += u" data-raw>";
}

// The HTML5 table, binary-searched.
const HTMLEntity* findEntity(const QByteArray& name)
{
    const std::span<const HTMLEntity> table = htmlEntityTable();
    const auto found = std::lower_bound(table.begin(), table.end(), name, [](const HTMLEntity& entity, const QByteArray& key) {
        return std::strcmp(entity.name, key.constData()) < 0;
    });
    return found != table.end() && name == found->name ? &*found : nullptr;
}

// The longest name in the table, ";" included.
constexpr qsizetype kLongestEntityName = 32;

// Numeric references to C1 controls mean the windows-1252 characters, as in a browser.
char32_t windows1252(char32_t value)
{
    static constexpr char16_t table[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
    };
    return table[value - 0x80];
}

} // namespace

QString RawHTMLSanitizer::decodeEntities(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) != u'&') {
            out += text.at(i++);
            continue;
        }
        qsizetype j = i + 1;
        if (j < n && text.at(j) == u'#') {
            ++j;
            const bool hex = j < n && (text.at(j) == u'x' || text.at(j) == u'X');
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            const auto isValueDigit = [&](QChar c) {
                return isDigit(c) || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
            };
            while (j < n && isValueDigit(text.at(j)))
                ++j;
            if (j == digitsStart) {
                out += text.at(i++);
                continue;
            }
            // Leading zeros do not count towards the length; anything longer
            // than eight digits is out of range anyway.
            QStringView digits = QStringView(text).mid(digitsStart, j - digitsStart);
            while (digits.size() > 1 && digits.front() == u'0')
                digits = digits.mid(1);
            bool ok = false;
            char32_t value = digits.size() <= 8 ? char32_t(digits.toUInt(&ok, hex ? 16 : 10)) : 0;
            const bool overflow = !ok || value > 0x10FFFF;
            if (j < n && text.at(j) == u';')
                ++j;
            if (overflow || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
                value = 0xFFFD;
            else if (value >= 0x80 && value <= 0x9F)
                value = windows1252(value);
            out += QString::fromUcs4(&value, 1);
            i = j;
            continue;
        }
        // The longest name the table knows: "name;" when the run of letters
        // and digits is followed by ";", else the longest legacy name that
        // starts the run. In an attribute a legacy name counts only when it
        // is not followed by "=", a letter or a digit ("?a=1&copy=2" stays).
        while (j < n && j - i <= kLongestEntityName && (isASCIILetter(text.at(j)) || isDigit(text.at(j))))
            ++j;
        const QByteArray run = QStringView(text).mid(i + 1, j - i - 1).toLatin1();
        const HTMLEntity* entity = nullptr;
        qsizetype consumed = 0;
        if (j < n && text.at(j) == u';') {
            entity = findEntity(run + ';');
            consumed = run.size() + 1;
        }
        if (!entity && !run.isEmpty()) {
            const qsizetype next = j < n ? j : -1;
            if (next < 0 || text.at(next) != u'=') {
                entity = findEntity(run);
                consumed = run.size();
            }
        }
        if (!entity) {
            out += text.at(i++);
            continue;
        }
        for (const char32_t point : entity->codePoints) {
            if (point)
                out += QString::fromUcs4(&point, 1);
        }
        i += 1 + consumed;
    }
    return out;
}

bool RawHTMLSanitizer::isSafeURL(const QString& address, bool image)
{
    // What a browser's address parser looks at: surrounding controls and
    // blanks stripped, tabs and line breaks removed everywhere.
    QString cleaned;
    for (const QChar c : address) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            cleaned += c;
    }
    qsizetype start = 0;
    qsizetype end = cleaned.size();
    while (start < end && cleaned.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && cleaned.at(end - 1).unicode() <= 0x20)
        --end;
    cleaned = cleaned.mid(start, end - start);

    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const auto match = scheme.match(cleaned);
    if (!match.hasMatch())
        return true;
    const QString name = match.captured(1).toLower();
    if (name == QLatin1String("javascript") || name == QLatin1String("vbscript") || name == QLatin1String("file"))
        return false;
    if (name == QLatin1String("data"))
        return image && cleaned.mid(5).startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
    return true;
}

QString RawHTMLSanitizer::sanitize(const QString& fragment)
{
    return sanitize(fragment, [](QString& out, qsizetype, QStringView text) { appendText(out, text); });
}

void RawHTMLSanitizer::appendEscapedText(QString& out, QStringView text)
{
    appendText(out, text);
}

QString RawHTMLSanitizer::sanitize(const QString& fragment, const TextWriter& writeText)
{
    QString out;
    out.reserve(fragment.size());
    const qsizetype n = fragment.size();
    qsizetype i = 0;
    qsizetype textStart = 0;
    DroppedEndTags droppedEnds(fragment);
    auto flushText = [&](qsizetype upTo) {
        if (upTo > textStart)
            writeText(out, textStart, QStringView(fragment).mid(textStart, upTo - textStart));
    };
    while (i < n) {
        if (fragment.at(i) != u'<') {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? fragment.at(i + 1) : QChar();
        const QStringView rest = QStringView(fragment).sliced(i);
        if (next == u'!' && rest.startsWith(u"<!--")) {
            flushText(i);
            qsizetype close = fragment.indexOf(QStringLiteral("-->"), i + 4);
            if (rest.startsWith(u"<!-->"))
                close = i + 2;
            else if (rest.startsWith(u"<!--->"))
                close = i + 3;
            i = textStart = close < 0 ? n : close + 3;
            continue;
        }
        if (next == u'!' || next == u'?') {
            flushText(i);
            const qsizetype close = fragment.indexOf(u'>', i + 2);
            i = textStart = close < 0 ? n : close + 1;
            continue;
        }
        const bool closing = next == u'/';
        const qsizetype nameAt = i + (closing ? 2 : 1);
        if (nameAt >= n || !isASCIILetter(fragment.at(nameAt))) {
            ++i; // a lone "<" is text
            continue;
        }
        flushText(i);
        const std::optional<Tag> tag = readTag(fragment, i);
        if (!tag) {
            i = textStart = n;
            break;
        }
        i = textStart = tag->end;
        const std::optional<qsizetype> dropped = tag->closing ? std::nullopt : droppedElement(tag->name);
        if (dropped) {
            // Skip to the element's end tag; without one only the tag goes.
            if (const std::optional<qsizetype> end = droppedEnds.endAfter(*dropped, i))
                i = textStart = *end;
            continue;
        }
        const QSet<QString>* allowed = allowedAttributes(tag->name);
        if (!allowed)
            continue;
        if (tag->closing) {
            if (!isVoid(tag->name)) {
                out += u"</";
                out += tag->name;
                out += u'>';
            }
        } else {
            appendStartTag(out, fragment, *tag, *allowed);
        }
    }
    flushText(n);
    return out;
}
