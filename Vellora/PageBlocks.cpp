#include "PageBlocks.h"

#include <algorithm>
#include <vector>

namespace Vellora {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool is(QStringView name, const char16_t* other)
{
    const QStringView known(other);
    return name.size() == known.size() && name.compare(known, Qt::CaseInsensitive) == 0;
}

bool isOneOf(QStringView name, std::initializer_list<const char16_t*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char16_t* n) { return is(name, n); });
}

// Elements that never have content or an end tag.
bool isVoid(QStringView name)
{
    return isOneOf(name, {u"area", u"base", u"basefont", u"bgsound", u"br", u"col", u"embed", u"frame", u"hr",
                          u"img", u"input", u"keygen", u"link", u"meta", u"param", u"source", u"track", u"wbr"});
}

// Elements whose content is text up to their own end tag, whatever it holds.
bool isRawText(QStringView name)
{
    return isOneOf(name, {u"iframe", u"noembed", u"noframes", u"noscript", u"script", u"style", u"textarea",
                          u"title", u"xmp"});
}

// Start tags that close an open paragraph: the parser ends it right there.
bool closesParagraph(QStringView name)
{
    return isOneOf(name, {u"address", u"article", u"aside", u"blockquote", u"center", u"dd", u"details",
                          u"dialog", u"dir", u"div", u"dl", u"dt", u"fieldset", u"figcaption", u"figure",
                          u"footer", u"form", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"header", u"hgroup",
                          u"hr", u"li", u"listing", u"main", u"menu", u"nav", u"ol", u"p", u"pre", u"section",
                          u"summary", u"table", u"ul", u"xmp"});
}

// Where the parser's search for an open paragraph stops.
bool endsButtonScope(QStringView name)
{
    return isOneOf(name, {u"applet", u"button", u"caption", u"html", u"marquee", u"object", u"table",
                          u"td", u"template", u"th"});
}

// The depth of the open paragraph that a start or end tag would see, or -1.
qsizetype openParagraph(const std::vector<QStringView>& open)
{
    for (qsizetype j = qsizetype(open.size()) - 1; j >= 0; --j) {
        if (is(open[j], u"p"))
            return j;
        if (endsButtonScope(open[j]) || is(open[j], u"svg") || is(open[j], u"math"))
            return -1;
    }
    return -1;
}

struct Tag {
    QStringView name; // as written
    bool end = false;
    bool selfClosing = false;
    qsizetype after = 0; // just past the closing '>'
};

// The tag at `at` (a '<' followed by a letter, or "</" and a letter), read as
// the web view reads it: attribute values in quotes may hold '>'. None when the
// markup ends inside it.
std::optional<Tag> readTag(QStringView text, qsizetype at)
{
    Tag tag;
    qsizetype i = at + 1;
    if (text[i] == u'/') {
        tag.end = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < text.size() && !isSpace(text[i]) && text[i] != u'/' && text[i] != u'>')
        ++i;
    tag.name = text.sliced(nameStart, i - nameStart);
    while (i < text.size()) {
        const QChar c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == u'>') {
            tag.after = i + 1;
            return tag;
        } else if (c == u'/') {
            ++i;
            tag.selfClosing = i < text.size() && text[i] == u'>';
        } else {
            // An attribute: its name, then maybe '=' and a value.
            tag.selfClosing = false;
            ++i; // a name may begin with '='
            while (i < text.size() && !isSpace(text[i]) && text[i] != u'/' && text[i] != u'>' && text[i] != u'=')
                ++i;
            qsizetype j = i;
            while (j < text.size() && isSpace(text[j]))
                ++j;
            if (j >= text.size() || text[j] != u'=')
                continue;
            i = j + 1;
            while (i < text.size() && isSpace(text[i]))
                ++i;
            if (i >= text.size())
                return std::nullopt;
            if (text[i] == u'"' || text[i] == u'\'') {
                const qsizetype close = text.indexOf(text[i], i + 1);
                if (close < 0)
                    return std::nullopt;
                i = close + 1;
            } else {
                while (i < text.size() && !isSpace(text[i]) && text[i] != u'>')
                    ++i;
            }
        }
    }
    return std::nullopt;
}

// Just past the comment that starts at `at` ("<!--"), or none when it never ends.
std::optional<qsizetype> commentEnd(QStringView text, qsizetype at)
{
    const QStringView rest = text.sliced(at + 4);
    if (rest.startsWith(u'>'))
        return at + 5;
    if (rest.startsWith(u"->"))
        return at + 6;
    const qsizetype dashes = rest.indexOf(u"-->");
    const qsizetype bang = rest.indexOf(u"--!>");
    if (dashes < 0 && bang < 0)
        return std::nullopt;
    if (bang >= 0 && (dashes < 0 || bang < dashes))
        return at + 4 + bang + 4;
    return at + 4 + dashes + 3;
}

} // namespace

std::optional<QStringList> splitBlocks(QStringView body)
{
    QStringList blocks;
    std::vector<QStringView> open; // the names of the elements around the scan
    int foreignDepth = 0;      // how many of them are svg or math
    qsizetype textStart = -1;  // where the current top-level text began
    qsizetype elementStart = 0;
    const auto endText = [&](qsizetype end) {
        if (textStart >= 0)
            blocks.append(body.sliced(textStart, end - textStart).toString());
        textStart = -1;
    };
    const auto endElement = [&](qsizetype end) {
        if (open.empty())
            blocks.append(body.sliced(elementStart, end - elementStart).toString());
    };
    qsizetype i = 0;
    const qsizetype n = body.size();
    while (i < n) {
        if (body[i] != u'<') {
            if (open.empty() && textStart < 0)
                textStart = i;
            const qsizetype next = body.indexOf(u'<', i);
            i = next < 0 ? n : next;
            continue;
        }
        const QChar next = i + 1 < n ? body[i + 1] : QChar();
        if (body.sliced(i).startsWith(u"<!--")) {
            const auto end = commentEnd(body, i);
            if (!end)
                return std::nullopt;
            if (open.empty()) {
                endText(i);
                blocks.append(body.sliced(i, *end - i).toString());
            }
            i = *end;
            continue;
        }
        // A doctype, CDATA or bogus comment: the parser drops some and keeps others.
        if (next == u'!' || next == u'?')
            return std::nullopt;
        const bool endTag = next == u'/';
        if (endTag && !(i + 2 < n && isAsciiLetter(body[i + 2])))
            return std::nullopt;
        if (!endTag && !isAsciiLetter(next)) {
            // A lone '<' is text.
            if (open.empty() && textStart < 0)
                textStart = i;
            ++i;
            continue;
        }
        const auto tag = readTag(body, i);
        if (!tag)
            return std::nullopt;
        if (tag->end) {
            // An end tag of a paragraph that is not open makes an empty one
            // (the end of a paragraph that a block closed early).
            if (is(tag->name, u"p") && foreignDepth == 0 && openParagraph(open) < 0) {
                if (open.empty()) {
                    endText(i);
                    blocks.append(body.sliced(i, tag->after - i).toString());
                }
                i = tag->after;
                continue;
            }
            // Only well-nested markup splits for sure: the parser closes and
            // reopens misnested elements on its own.
            if (open.empty() || open.back().compare(tag->name, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            if (is(tag->name, u"svg") || is(tag->name, u"math"))
                --foreignDepth;
            open.pop_back();
            i = tag->after;
            endElement(i);
            continue;
        }
        // A block inside a paragraph ends it (display math in a paragraph):
        // the paragraph so far is a node, and the block follows it.
        if (foreignDepth == 0 && closesParagraph(tag->name)) {
            const qsizetype paragraph = openParagraph(open);
            if (paragraph >= 0 && paragraph != qsizetype(open.size()) - 1)
                return std::nullopt;
            if (paragraph >= 0) {
                open.pop_back();
                endElement(i);
            }
        }
        if (open.empty()) {
            endText(i);
            elementStart = i;
        }
        // The page's own scripts follow the body's blocks; one among them would
        // be taken for the end of the blocks. Plain text runs to the end.
        if ((open.empty() && is(tag->name, u"script")) || is(tag->name, u"plaintext"))
            return std::nullopt;
        const bool foreign = foreignDepth > 0;
        if ((!foreign && isVoid(tag->name)) || (foreign && tag->selfClosing)) {
            i = tag->after;
            endElement(i);
            continue;
        }
        if (!foreign && isRawText(tag->name)) {
            // Its content ends at the first end tag of its name.
            qsizetype at = tag->after;
            for (;;) {
                at = body.indexOf(u"</", at);
                if (at < 0)
                    return std::nullopt;
                const QStringView candidate = body.sliced(at + 2);
                if (candidate.startsWith(tag->name, Qt::CaseInsensitive)
                    && (candidate.size() == tag->name.size() || isSpace(candidate[tag->name.size()])
                        || candidate[tag->name.size()] == u'/' || candidate[tag->name.size()] == u'>'))
                    break;
                at += 2;
            }
            const auto close = readTag(body, at);
            if (!close)
                return std::nullopt;
            i = close->after;
            endElement(i);
            continue;
        }
        if (is(tag->name, u"svg") || is(tag->name, u"math"))
            ++foreignDepth;
        open.push_back(tag->name);
        i = tag->after;
    }
    if (!open.empty())
        return std::nullopt;
    endText(n);
    return blocks;
}

std::optional<QStringList> splitBlocks(QStringView body, const QStringList& shown)
{
    // Whole blocks the body still starts and ends with.
    qsizetype lead = 0;
    qsizetype leadChars = 0;
    while (lead < shown.size() && QStringView(body).sliced(leadChars).startsWith(shown[lead])) {
        leadChars += shown[lead].size();
        ++lead;
    }
    qsizetype trail = 0;
    qsizetype trailChars = 0;
    while (trail < shown.size() - lead) {
        const QString& block = shown[shown.size() - 1 - trail];
        if (leadChars + trailChars + block.size() > body.size()
            || !QStringView(body).first(body.size() - trailChars).endsWith(block))
            break;
        trailChars += block.size();
        ++trail;
    }
    // One kept block more on each side is split again: a changed block next
    // to it may join it (two runs of text become one).
    if (lead > 0)
        leadChars -= shown[--lead].size();
    if (trail > 0)
        trailChars -= shown[shown.size() - trail--].size();
    const auto middle = splitBlocks(body.sliced(leadChars, body.size() - leadChars - trailChars));
    if (!middle)
        return splitBlocks(body);
    QStringList blocks;
    blocks.reserve(lead + middle->size() + trail);
    blocks.append(shown.mid(0, lead));
    blocks.append(*middle);
    blocks.append(shown.mid(shown.size() - trail));
    return blocks;
}

std::optional<PageParts> splitPage(const QString& html, const std::optional<QStringList>& shown)
{
    const qsizetype open = html.indexOf(QLatin1String("<body"));
    const qsizetype openEnd = open < 0 ? -1 : html.indexOf(u'>', open);
    const qsizetype close = html.lastIndexOf(QLatin1String("</body>"));
    if (openEnd < 0 || close < openEnd)
        return std::nullopt;
    PageParts parts;
    parts.frame = PageFrame{html.left(openEnd + 1), html.mid(close)};
    parts.body = html.mid(openEnd + 1, close - openEnd - 1);
    parts.blocks = shown ? splitBlocks(parts.body, *shown) : splitBlocks(parts.body);
    return parts;
}

std::optional<PageParts> splitPage(const QString& html)
{
    return splitPage(html, std::nullopt);
}

BlockChange diffBlocks(const QStringList& shown, const QStringList& fresh)
{
    const qsizetype limit = std::min(shown.size(), fresh.size());
    qsizetype start = 0;
    while (start < limit && shown[start] == fresh[start])
        ++start;
    qsizetype end = 0;
    while (end < limit - start && shown[shown.size() - 1 - end] == fresh[fresh.size() - 1 - end])
        ++end;
    return BlockChange{start, shown.size() - start - end, fresh.size() - start - end};
}

} // namespace Vellora
