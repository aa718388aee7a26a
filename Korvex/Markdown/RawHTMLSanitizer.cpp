#include "RawHTMLSanitizer.h"

#include "MarkdownEscape.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace {

// Elements whose content is code, embedded documents or foreign markup: the
// whole element goes, not only its tags.
const QSet<QString>& droppedWithContent()
{
    static const QSet<QString> names{
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("iframe"),
        QStringLiteral("object"),   QStringLiteral("embed"),    QStringLiteral("form"),
        QStringLiteral("input"),    QStringLiteral("button"),   QStringLiteral("textarea"),
        QStringLiteral("select"),   QStringLiteral("noscript"), QStringLiteral("template"),
        QStringLiteral("svg"),      QStringLiteral("math"),     QStringLiteral("frameset"),
        QStringLiteral("frame"),    QStringLiteral("noembed"),  QStringLiteral("noframes"),
        QStringLiteral("xmp"),      QStringLiteral("title"),    QStringLiteral("applet"),
        QStringLiteral("audio"),    QStringLiteral("video"),    QStringLiteral("canvas"),
    };
    return names;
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

struct Attribute {
    QString name;
    QString value; // as written, entities not yet decoded
};

struct Tag {
    QString name;
    QList<Attribute> attributes;
    bool closing = false;
    qsizetype end = 0; // index after ">"
};

// Reads the tag that starts at text[start] == '<'. None when the fragment ends
// inside it: a browser drops such a tag, and so do we.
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
    tag.name = text.mid(nameStart, i - nameStart).toLower();
    while (true) {
        while (i < n && (isHTMLSpace(text.at(i)) || text.at(i) == u'/'))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (text.at(i) == u'>') {
            tag.end = i + 1;
            return tag;
        }
        const qsizetype attrStart = i;
        ++i; // the first character may be "="
        while (i < n && !isHTMLSpace(text.at(i)) && text.at(i) != u'/' && text.at(i) != u'>' && text.at(i) != u'=')
            ++i;
        Attribute attribute{text.mid(attrStart, i - attrStart).toLower(), {}};
        qsizetype j = i;
        while (j < n && isHTMLSpace(text.at(j)))
            ++j;
        if (j < n && text.at(j) == u'=') {
            i = j + 1;
            while (i < n && isHTMLSpace(text.at(i)))
                ++i;
            if (i < n && (text.at(i) == u'"' || text.at(i) == u'\'')) {
                const QChar quote = text.at(i);
                const qsizetype close = text.indexOf(quote, i + 1);
                if (close < 0)
                    return std::nullopt;
                attribute.value = text.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isHTMLSpace(text.at(i)) && text.at(i) != u'>')
                    ++i;
                attribute.value = text.mid(valueStart, i - valueStart);
            }
        }
        bool duplicate = false;
        for (const Attribute& seen : tag.attributes)
            duplicate = duplicate || seen.name == attribute.name;
        if (!duplicate)
            tag.attributes.append(std::move(attribute));
    }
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
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'>')
            out += u"&gt;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'&' && !opensReference(text, i))
            out += u"&amp;";
        else
            out += c;
    }
}

void appendStartTag(QString& out, const Tag& tag, const QSet<QString>& allowedAttributes)
{
    out += u'<';
    out += tag.name;
    for (const Attribute& attribute : tag.attributes) {
        if (!allowedAttributes.contains(attribute.name))
            continue;
        const QString value = RawHTMLSanitizer::decodeEntities(attribute.value);
        if (isURLAttribute(attribute.name)
            && !RawHTMLSanitizer::isSafeURL(value, tag.name == QLatin1String("img")))
            continue;
        out += u' ';
        out += attribute.name;
        out += u"=\"";
        out += markdownEscapeHTML(value);
        out += u'"';
    }
    out += u" data-raw>";
}

} // namespace

QString RawHTMLSanitizer::decodeEntities(const QString& text)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},       {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},      {QStringLiteral("nbsp"), QString(QChar(0xa0))},
        {QStringLiteral("colon"), QStringLiteral(":")},     {QStringLiteral("Tab"), QStringLiteral("\t")},
        {QStringLiteral("NewLine"), QStringLiteral("\n")},  {QStringLiteral("sol"), QStringLiteral("/")},
        {QStringLiteral("lpar"), QStringLiteral("(")},      {QStringLiteral("rpar"), QStringLiteral(")")},
        {QStringLiteral("period"), QStringLiteral(".")},    {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("semi"), QStringLiteral(";")},      {QStringLiteral("equals"), QStringLiteral("=")},
        {QStringLiteral("num"), QStringLiteral("#")},       {QStringLiteral("excl"), QStringLiteral("!")},
        {QStringLiteral("quest"), QStringLiteral("?")},     {QStringLiteral("percnt"), QStringLiteral("%")},
        {QStringLiteral("plus"), QStringLiteral("+")},      {QStringLiteral("bsol"), QStringLiteral("\\")},
        {QStringLiteral("grave"), QStringLiteral("`")},     {QStringLiteral("lowbar"), QStringLiteral("_")},
    };
    // Legacy references a browser also takes without ";".
    static const QSet<QString> bare{QStringLiteral("amp"), QStringLiteral("lt"), QStringLiteral("gt"),
                                    QStringLiteral("quot"), QStringLiteral("nbsp")};
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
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
            auto isDigit = [hex](QChar c) {
                return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
            };
            while (j < n && isDigit(text.at(j)))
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
            out += QString::fromUcs4(&value, 1);
            i = j;
            continue;
        }
        while (j < n && j - i <= 32 && (isASCIILetter(text.at(j)) || (text.at(j) >= u'0' && text.at(j) <= u'9')))
            ++j;
        const QString name = text.mid(i + 1, j - i - 1);
        const auto found = named.constFind(name);
        if (found != named.constEnd() && j < n && text.at(j) == u';') {
            out += *found;
            i = j + 1;
        } else if (found != named.constEnd() && bare.contains(name)) {
            out += *found;
            i = j;
        } else {
            out += text.at(i++);
        }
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
    if (name == QLatin1String("http") || name == QLatin1String("https"))
        return true;
    if (!image && (name == QLatin1String("mailto") || name == QLatin1String("korvex")))
        return true;
    return image && name == QLatin1String("data") && cleaned.mid(5).startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

QString RawHTMLSanitizer::sanitize(const QString& fragment)
{
    QString out;
    out.reserve(fragment.size());
    const qsizetype n = fragment.size();
    qsizetype i = 0;
    qsizetype textStart = 0;
    auto flushText = [&](qsizetype upTo) {
        if (upTo > textStart)
            appendText(out, QStringView(fragment).mid(textStart, upTo - textStart));
    };
    while (i < n) {
        if (fragment.at(i) != u'<') {
            ++i;
            continue;
        }
        const QStringView rest = QStringView(fragment).mid(i);
        if (rest.startsWith(u"<!--")) {
            flushText(i);
            qsizetype close = fragment.indexOf(QStringLiteral("-->"), i + 4);
            if (rest.startsWith(u"<!-->"))
                close = i + 2;
            else if (rest.startsWith(u"<!--->"))
                close = i + 3;
            i = textStart = close < 0 ? n : close + 3;
            continue;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            flushText(i);
            const qsizetype close = fragment.indexOf(u'>', i + 2);
            i = textStart = close < 0 ? n : close + 1;
            continue;
        }
        const bool closing = rest.startsWith(u"</");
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
        if (!tag->closing && droppedWithContent().contains(tag->name)) {
            // Skip to the element's end tag; without one only the tag goes.
            static const QRegularExpression anyEnd(QStringLiteral("</([A-Za-z][^\\s/>]*)[^>]*>"));
            for (auto it = anyEnd.globalMatch(fragment, i); it.hasNext();) {
                const auto end = it.next();
                if (end.captured(1).toLower() == tag->name) {
                    i = textStart = end.capturedEnd();
                    break;
                }
            }
            continue;
        }
        const auto allowed = allowedTags().constFind(tag->name);
        if (allowed == allowedTags().constEnd())
            continue;
        if (tag->closing) {
            if (!isVoid(tag->name))
                out += QStringLiteral("</") + tag->name + u'>';
        } else {
            appendStartTag(out, *tag, *allowed);
        }
    }
    flushText(n);
    return out;
}
