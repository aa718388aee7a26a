/*
 * Finds where the text, code and raw HTML of a cmark-gfm tree stand in the document and writes
 * that place into the HTML as span attributes. A node's line and column lead to a range of the
 * parsed text, the characters are compared with what the node shows, and the placement callback
 * turns the result into a document offset; what fails on the way stays unmarked. The raw HTML
 * places have to be recorded before the nodes are rewritten, and wrap reads them later through the
 * nodes' user data. Code lines likewise are measured while the blocks are code nodes and attached
 * once they are HTML.
 */
#include "MarkdownSourceSpans.h"

#include "HTMLEntityTable.h"
#include "RawHTMLSanitizer.h"

#include <cmark-gfm.h>

#include <QList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Markdown lets a backslash escape just these characters; before another one it is an ordinary
// backslash.
bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2f) || (u >= 0x3a && u <= 0x40) || (u >= 0x5b && u <= 0x60) || (u >= 0x7b && u <= 0x7e);
}

// The text an entity reference at `at` of `text` stands for, and its length;
// none when no reference starts there.
std::optional<std::pair<QString, qsizetype>> entityAt(QStringView text, qsizetype at)
{
    // Expects an ampersand at the given index and takes the text up to the next semicolon as the
    // reference. The distance limit keeps a stray ampersand from claiming a semicolon far off in
    // the text.
    const qsizetype semicolon = text.indexOf(u';', at);
    if (semicolon < 0 || semicolon - at > 40)
        return std::nullopt;
    const QStringView body = text.sliced(at + 1, semicolon - at - 1);
    if (body.isEmpty())
        return std::nullopt;
    if (body.startsWith(u'#')) {
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const QStringView digits = body.sliced(hex ? 2 : 1);
        // CommonMark allows up to seven decimal or six hexadecimal digits; a longer number is
        // plain text. For &#65; the digits are 65, the result is A and the length is 5.
        if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
            return std::nullopt;
        bool ok = false;
        uint code = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return std::nullopt;
        // Zero, surrogates and values beyond Unicode show as the replacement character, as the
        // parser does it, so the comparison with the shown text still succeeds.
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            code = 0xfffd;
        const char32_t point = code;
        return std::pair{QString::fromUcs4(&point, 1), semicolon - at + 1};
    }
    // The table's names carry their semicolon, so it is put back for the comparison. The binary
    // search depends on the table being sorted in strcmp order.
    const QByteArray name = body.toLatin1() + ';';
    const auto table = htmlEntityTable();
    const auto found = std::lower_bound(table.begin(), table.end(), name,
                                        [](const HTMLEntity& e, const QByteArray& n) { return std::strcmp(e.name, n.constData()) < 0; });
    if (found == table.end() || name != found->name)
        return std::nullopt;
    // A few entities stand for two code points; a zero in the second place means there is one.
    const qsizetype count = found->codePoints[1] ? 2 : 1;
    return std::pair{QString::fromUcs4(found->codePoints, count), semicolon - at + 1};
}

// How `shown` stands in `written`: runs held character for character, and
// atoms, one shown character (or entity) written otherwise (an escape, an
// entity, smart punctuation). Stops at the first character it cannot explain:
// the rest stays unmatched.
struct Match {
    qsizetype shown;
    qsizetype length;
    // An index into the compared text when it comes from matchRuns, a document offset when it
    // comes from placed.
    qsizetype written;
    qsizetype writtenLength; // the length in `written`; differs for atoms
    bool atom = false;
};

// Walks both texts with one cursor each. Escapes and entities are tried before plain equality: for
// a shown backslash written as two, equality would pair the first one and then stop at the second,
// while the escape test takes both as one atom. Pass false for escapes where a backslash has no
// special meaning.
QList<Match> matchRuns(QStringView shown, QStringView written, bool escapes = true)
{
    QList<Match> runs;
    qsizetype i = 0;
    qsizetype j = 0;
    // Records the atom at the present cursors before moving them, so the order of these statements
    // matters.
    const auto atom = [&](qsizetype shownLength, qsizetype writtenLength) {
        runs.append({i, shownLength, j, writtenLength, true});
        i += shownLength;
        j += writtenLength;
    };
    const auto repeated = [&](char16_t c, qsizetype count) {
        if (j + count > written.size())
            return false;
        for (qsizetype k = 0; k < count; ++k) {
            if (written[j + k] != c)
                return false;
        }
        return true;
    };
    while (i < shown.size() && j < written.size()) {
        const QChar w = written[j];
        if (escapes && w == u'\\' && j + 1 < written.size() && isAsciiPunctuation(written[j + 1]) && shown[i] == written[j + 1]) {
            atom(1, 2);
            continue;
        }
        if (w == u'&') {
            // The decoded text must be what is shown here; otherwise the ampersand is compared as
            // an ordinary character below.
            if (const auto entity = entityAt(written, j); entity && shown.sliced(i).startsWith(entity->first)) {
                atom(entity->first.size(), entity->second);
                continue;
            }
        }
        if (shown[i] == w) {
            // A plain run grows while it is adjacent on both sides. An atom in between closes it,
            // since its two lengths may differ and offsets inside it cannot be counted through.
            if (!runs.isEmpty() && !runs.last().atom && runs.last().shown + runs.last().length == i
                && runs.last().written + runs.last().writtenLength == j) {
                ++runs.last().length;
                ++runs.last().writtenLength;
            } else {
                runs.append({i, 1, j, 1, false});
            }
            ++i;
            ++j;
            continue;
        }
        const char16_t s = shown[i].unicode();
        // Curly quotes take the place of one straight quote, so the lengths agree; it is still an
        // atom because the characters differ.
        if (((s == u'\u2018' || s == u'\u2019') && w == u'\'') || ((s == u'\u201c' || s == u'\u201d') && w == u'"')) {
            atom(1, 1);
            continue;
        }
        // Smart dashes and the ellipsis shrink several characters to one. Four hyphens shown as
        // two en dashes become two atoms of written length 2.
        if (s == u'\u2013' && repeated(u'-', 2)) {
            atom(1, 2);
            continue;
        }
        if (s == u'\u2014' && repeated(u'-', 3)) {
            atom(1, 3);
            continue;
        }
        if (s == u'\u2026' && repeated(u'.', 3)) {
            atom(1, 3);
            continue;
        }
        break;
    }
    return runs;
}

// The result goes into raw HTML nodes, whose content cmark does not escape, so it has to be done
// here. Text put in through insertText must not pass through this, or it would be escaped twice.
QString escapedHTML(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Holds the position tables for one parsed text and the operations that replace nodes by marked
// ones. The methods are const as to the tables but change the tree, and several free the node they
// are given.
class Wrapper {
public:
    // The bytes must be the UTF-8 form of the parsed text, because cmark counts columns in bytes
    // and the document is addressed in UTF-16. Both tables are built in one pass.
    Wrapper(const QString& parsed, const QByteArray& utf8, const MarkdownSourceSpans::Placement& placement)
        : m_parsed(parsed), m_utf8(utf8), m_placement(placement)
    {
        // UTF-16 offset of every byte boundary, and where each line starts in bytes.
        m_utf16.resize(utf8.size() + 1);
        qsizetype units = 0;
        // Lines are numbered from 1, as cmark does it, so entry 0 is a filler and entry 1 is the
        // first line.
        m_lineStarts = {0, 0};
        for (qsizetype b = 0; b < utf8.size(); ++b) {
            m_utf16[b] = units;
            const uchar c = uchar(utf8[b]);
            if ((c & 0xc0) != 0x80)
                units += c >= 0xf0 ? 2 : 1;
            if (c == '\n')
                m_lineStarts.append(b + 1);
        }
        m_utf16[utf8.size()] = units;
    }

    // The parsed text of a node's one-line source range, as [start, end) in UTF-16.
    std::optional<std::pair<qsizetype, qsizetype>> range(cmark_node* node) const
    {
        const int line = cmark_node_get_start_line(node);
        int first = cmark_node_get_start_column(node);
        int last = cmark_node_get_end_column(node);
        // On a line after its block's first, the parser counts columns in the
        // block's content, whose lines lost their container markers and
        // indentation, from the first line's content column: the shift is
        // what this line lost against that column.
        cmark_node* block = cmark_node_parent(node);
        // Text may sit inside emphasis or links, so the search climbs to the paragraph or heading
        // whose content the columns refer to.
        while (block && cmark_node_get_type(block) != CMARK_NODE_PARAGRAPH && cmark_node_get_type(block) != CMARK_NODE_HEADING)
            block = cmark_node_parent(block);
        if (block && line > cmark_node_get_start_line(block) && line < m_lineStarts.size()) {
            const qsizetype lineStart = m_lineStarts[line];
            const qsizetype lineEnd = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : qsizetype(m_utf16.size()) - 1;
            qsizetype content = lineStart;
            while (content < lineEnd && (m_utf8[content] == ' ' || m_utf8[content] == '\t' || m_utf8[content] == '>'))
                ++content;
            // Take a quote whose paragraph starts at column 3 and whose second line has four
            // characters of marker and blanks before its text. The shift is 4 - 2 = 2, so a
            // reported column 3 becomes 5, where the text really begins.
            const int shift = int(content - lineStart) - (cmark_node_get_start_column(block) - 1);
            first += shift;
            last += shift;
        }
        // A node over several lines has no single range and is refused. An end one before the
        // start is allowed and means an empty range.
        if (line < 1 || line >= m_lineStarts.size() || cmark_node_get_end_line(node) != line || first < 1 || last < first - 1)
            return std::nullopt;
        // Columns count from 1 and the last one is included, while the result excludes its end:
        // columns 3 to 5 on a line starting at byte 10 give bytes 12 to 15.
        const qsizetype startByte = m_lineStarts[line] + first - 1;
        const qsizetype endByte = m_lineStarts[line] + last;
        // Keeps the table lookup in bounds and the range from running into the following line.
        if (endByte >= qsizetype(m_utf16.size()) || (line + 1 < m_lineStarts.size() && endByte > m_lineStarts[line + 1]))
            return std::nullopt;
        return std::pair{m_utf16[startByte], m_utf16[endByte]};
    }

    // The matches of `shown` that stand in the document as they are, their
    // `written` a document offset.
    QList<Match> placed(QStringView shown, qsizetype writtenStart, qsizetype writtenEnd, bool escapes = true) const
    {
        QList<Match> out;
        const QStringView written = QStringView(m_parsed).sliced(writtenStart, writtenEnd - writtenStart);
        for (const Match& run : matchRuns(shown, written, escapes)) {
            const qsizetype start = writtenStart + run.written;
            // The whole run is tried first, which keeps it one span in the usual case.
            if (const auto at = m_placement(start, run.writtenLength)) {
                out.append({run.shown, run.length, *at, run.writtenLength, run.atom});
                continue;
            }
            // An atom cannot be divided, so one that has no place is dropped and its character
            // later appears without a span.
            if (run.atom)
                continue;
            // Part of it was put in by the pipeline (a formula's placeholder):
            // character by character.
            for (qsizetype k = 0; k < run.length; ++k) {
                const auto at = m_placement(start + k, 1);
                if (!at)
                    continue;
                // Joins neighbouring characters again, so that a placeholder costs one gap and not
                // a span for every letter around it.
                if (!out.isEmpty() && !out.last().atom && out.last().shown + out.last().length == run.shown + k
                    && out.last().written + out.last().writtenLength == *at) {
                    ++out.last().length;
                    ++out.last().writtenLength;
                } else {
                    out.append({run.shown + k, 1, *at, 1, false});
                }
            }
        }
        return out;
    }

    void wrapText(cmark_node* node) const
    {
        const auto written = range(node);
        if (!written)
            return;
        const QString shown = QString::fromUtf8(cmark_node_get_literal(node));
        const QList<Match> runs = placed(shown, written->first, written->second);
        // With nothing placed the node stays as it was and is still valid, unlike after the
        // replacement below.
        if (runs.isEmpty())
            return;
        // Counts how much of the shown text has been written out. The gaps between runs go in as
        // plain text nodes, so the reader sees the full text even where it cannot be edited.
        qsizetype at = 0;
        const auto plain = [&](qsizetype end) {
            if (end > at)
                insertText(node, QStringView(shown).sliced(at, end - at));
        };
        // For a*b with the star escaped, standing at document offset 10, the spans carry 10, then
        // 11 as an atom of written length 2, then 13.
        for (const Match& run : runs) {
            plain(run.shown);
            insertHTML(node, run.atom ? QStringLiteral("<span data-kx=\"%1\" data-kx-atom=\"%2\">").arg(run.written).arg(run.writtenLength)
                                      : QStringLiteral("<span data-kx=\"%1\">").arg(run.written));
            insertText(node, QStringView(shown).sliced(run.shown, run.length));
            insertHTML(node, QStringLiteral("</span>"));
            at = run.shown + run.length;
        }
        plain(shown.size());
        // The new siblings were inserted in front of this node, so it has to live until they are
        // in place. Its pointer is dead afterwards.
        cmark_node_free(node);
    }

    void wrapCode(cmark_node* node) const
    {
        auto written = range(node);
        if (!written)
            return;
        const QString shown = QString::fromUtf8(cmark_node_get_literal(node));
        // The range may hold the one blank on each side that the parser strips.
        if (written->second - written->first == shown.size() + 2 && m_parsed.at(written->first) == u' '
            && m_parsed.at(written->second - 1) == u' ') {
            ++written->first;
            --written->second;
        }
        // Code knows neither escapes nor entities, so the range has to equal the shown text
        // outright and no atoms are needed.
        if (QStringView(m_parsed).sliced(written->first, written->second - written->first) != shown)
            return;
        const auto at = m_placement(written->first, shown.size());
        if (!at || shown.isEmpty())
            return;
        // The element is written by hand because a cmark code node has no children that could hold
        // the span.
        insertHTML(node, QStringLiteral("<code><span data-kx=\"%1\" data-kx-code=\"\">").arg(*at) + escapedHTML(shown)
                             + QStringLiteral("</span></code>"));
        cmark_node_free(node);
    }

    // An autolink shows its address as written between "<" and ">": its
    // runs say so (data-kx-auto), since a typed character changes the
    // address too and must keep it one. Entities show decoded; escapes do not
    // work there.
    void wrapAutolink(cmark_node* link) const
    {
        const auto written = range(link);
        cmark_node* text = cmark_node_first_child(link);
        // At least three characters leave room for an address between the brackets. A link with
        // more than one child, or with a child that is not text, is left alone.
        if (!written || !text || cmark_node_next(text) || cmark_node_get_type(text) != CMARK_NODE_TEXT
            || written->second - written->first < 3 || m_parsed.at(written->first) != u'<' || m_parsed.at(written->second - 1) != u'>')
            return;
        const QString shown = QString::fromUtf8(cmark_node_get_literal(text));
        const QList<Match> runs = placed(shown, written->first + 1, written->second - 1, false);
        // All of it or nothing: the page checks the whole address.
        qsizetype covered = 0;
        qsizetype writtenLength = 0;
        // The runs must follow each other without a gap in the shown text. The second sum makes
        // sure that they also use up what is written between the brackets; nothing is inserted
        // before both tests pass.
        for (const Match& run : runs) {
            if (run.shown != covered)
                return;
            covered += run.length;
            writtenLength += run.writtenLength;
        }
        if (covered != shown.size() || writtenLength != written->second - written->first - 2)
            return;
        for (const Match& run : runs) {
            // The spans go in before the text node, inside the link, so the link and its address
            // survive the exchange.
            insertHTML(text, (run.atom ? QStringLiteral("<span data-kx=\"%1\" data-kx-atom=\"%2\" data-kx-auto=\"\">").arg(run.written).arg(run.writtenLength)
                                       : QStringLiteral("<span data-kx=\"%1\" data-kx-auto=\"\">").arg(run.written))
                                 + escapedHTML(QStringView(shown).sliced(run.shown, run.length)) + QStringLiteral("</span>"));
        }
        cmark_node_free(text);
    }

    // Inline raw HTML shown as text: its one line stands in the document as it shows.
    // Its lines are runs of their own, the first marked "inline" and the
    // further ones "inline-more", a line break between them.
    void wrapRawInline(cmark_node* node, const QList<qsizetype>& offsets) const
    {
        const QStringList lines = QString::fromUtf8(cmark_node_get_literal(node)).split(u'\n');
        // The offsets were recorded when the node was still raw HTML. If its lines no longer
        // correspond to them, the pairing by index would be wrong.
        if (lines.size() != offsets.size())
            return;
        QString html;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            html += QStringLiteral("%1<span data-kx=\"%2\" data-kx-raw=\"%3\">")
                        .arg(k ? QStringLiteral("\n") : QString())
                        .arg(offsets[k])
                        .arg(k ? QStringLiteral("inline-more") : QStringLiteral("inline"))
                + escapedHTML(lines[k]) + QStringLiteral("</span>");
        }
        insertHTML(node, html);
        cmark_node_free(node);
    }

    // Where each line of a block's text stands: at the end of its document
    // line (container markers before it); -1 for one that does not, or is empty.
    QList<qsizetype> lineOffsets(int first, const QString& text) const
    {
        QStringList lines = text.split(u'\n');
        // A final line break would otherwise count as one more, empty line.
        if (text.endsWith(u'\n'))
            lines.removeLast();
        QList<qsizetype> out;
        // One entry is added per line even on failure, so the index stays the line number within
        // the block.
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const qsizetype line = first + k;
            qsizetype offset = -1;
            if (!lines[k].isEmpty() && line >= 1 && line < m_lineStarts.size()) {
                const qsizetype start = m_utf16[m_lineStarts[line]];
                // The end leaves out the line break; the last line of the text runs to the end.
                // Comparing from the end skips quote markers and indentation: for a line of 10
                // characters ending in a text of 7, the offset is 3 past its start.
                const qsizetype end = line + 1 < m_lineStarts.size() ? m_utf16[m_lineStarts[line + 1]] - 1 : m_parsed.size();
                if (QStringView(m_parsed).sliced(start, end - start).endsWith(lines[k])) {
                    if (const auto at = m_placement(end - lines[k].size(), lines[k].size()))
                        offset = *at;
                }
            }
            out.append(offset);
        }
        return out;
    }

    // Raw HTML kept: the block is sanitized again from its text, the text
    // kept between its tags written in runs where its line is placed, up to
    // the first "&" of each line (a reference shows otherwise than written).
    void wrapKeptBlock(cmark_node* node, const MarkdownSourceSpans::RawHTMLPlace& place) const
    {
        const QString& literal = place.literal;
        // Line starts within the block's own text, counted from 0 here, in step with the recorded
        // offsets and unlike the document's line table.
        QList<qsizetype> lineStarts{0};
        for (qsizetype i = 0; i < literal.size(); ++i) {
            if (literal[i] == u'\n')
                lineStarts.append(i + 1);
        }
        // The sanitizer calls this with a piece of text and its index in the literal. The piece
        // may cover several lines or start in the middle of one, so it is cut at the line breaks.
        const QString html = RawHTMLSanitizer::sanitize(literal, [&](QString& out, qsizetype at, QStringView text) {
            const qsizetype textEnd = at + text.size();
            for (qsizetype from = at; from < textEnd;) {
                const qsizetype line = std::upper_bound(lineStarts.begin(), lineStarts.end(), from) - lineStarts.begin() - 1;
                qsizetype lineEnd = literal.indexOf(u'\n', from);
                if (lineEnd < 0)
                    lineEnd = literal.size();
                const qsizetype end = std::min(textEnd, lineEnd);
                const qsizetype ampersand = literal.indexOf(u'&', from);
                const qsizetype plainEnd = ampersand >= 0 && ampersand < end ? ampersand : end;
                const QStringView plain = QStringView(literal).sliced(from, plainEnd - from);
                const qsizetype lineOffset = line < place.offsets.size() ? place.offsets[line] : -1;
                // Blank pieces and lines without a place are written out unmarked, so no text is
                // lost.
                if (lineOffset >= 0 && !plain.trimmed().isEmpty()) {
                    // The line's document offset plus the column within the line: a line placed at
                    // 100 that starts at index 5 gives 103 for index 8.
                    out += QStringLiteral("<span data-kx=\"%1\" data-kx-raw=\"%2\">")
                               .arg(lineOffset + from - lineStarts[line])
                               .arg(line == 0 ? QStringLiteral("kept-first") : QStringLiteral("kept"));
                    RawHTMLSanitizer::appendEscapedText(out, plain);
                    out += QStringLiteral("</span>");
                } else {
                    RawHTMLSanitizer::appendEscapedText(out, plain);
                }
                // What follows the ampersand on this line is shown but gets no span, because the
                // offsets in it could not be counted through a reference.
                RawHTMLSanitizer::appendEscapedText(out, QStringView(literal).sliced(plainEnd, end - plainEnd));
                from = end;
                // The break itself stays outside the spans, so that a span covers text of one
                // line. Stepping over it also lets the loop advance when a piece starts with a
                // break.
                if (from == lineEnd && from < textEnd) {
                    out += u'\n';
                    ++from;
                }
            }
        });
        cmark_node_set_literal(node, html.toUtf8().constData());
    }

    // Where each line of an inline node's text that runs over several lines
    // starts in the parsed text: the first ends its line, the others follow
    // their line's container markers and indentation, all but the last
    // ending their line.
    std::optional<QList<qsizetype>> pieces(int line, const QStringList& lines) const
    {
        QList<qsizetype> out;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const qsizetype at = line + k;
            if (at < 1 || at >= m_lineStarts.size())
                return std::nullopt;
            const qsizetype start = m_utf16[m_lineStarts[at]];
            const qsizetype end = at + 1 < m_lineStarts.size() ? m_utf16[m_lineStarts[at + 1]] - 1 : m_parsed.size();
            const QStringView text = QStringView(m_parsed).sliced(start, end - start);
            if (k == 0) {
                // The text goes on in the next line, so its first part must reach the end of its
                // own line.
                if (!text.endsWith(lines[k]))
                    return std::nullopt;
                out.append(end - lines[k].size());
                continue;
            }
            qsizetype content = 0;
            while (content < text.size() && (text[content] == u' ' || text[content] == u'\t' || text[content] == u'>'))
                ++content;
            // A middle line has to fill the rest of its document line, while the last may have
            // other text after it.
            if (!text.sliced(content).startsWith(lines[k]) || (k + 1 < lines.size() && content + lines[k].size() != text.size()))
                return std::nullopt;
            out.append(start + content);
        }
        return out;
    }

    // An HTML block shown as text: each of its lines stands at the end of its
    // document line (container markers before it). Only a block whose every
    // line is placed is wrapped: the page reads the block's kind off its
    // first line's run (data-kx-raw="first"; "block" for the others).
    void wrapRawBlock(cmark_node* node) const
    {
        const int first = cmark_node_get_start_line(node);
        if (first < 1)
            return;
        QString text = QString::fromUtf8(cmark_node_get_literal(node));
        // The literal is taken to be escaped already, so it is turned back before comparing it
        // with the source. The ampersand comes last, or an escaped entity would be decoded twice.
        text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        const bool newline = text.endsWith(u'\n');
        QStringList lines = text.split(u'\n');
        if (newline)
            lines.removeLast();
        QString html;
        // The marked text is built on the side. A return from this loop leaves the node's literal
        // untouched, which gives the all-or-nothing result.
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const qsizetype line = first + k;
            if (line >= m_lineStarts.size())
                return;
            if (k > 0)
                html += u'\n';
            // An empty line keeps its break but has nothing to mark.
            if (lines[k].isEmpty())
                continue;
            const qsizetype start = m_utf16[m_lineStarts[line]];
            const qsizetype end = line + 1 < m_lineStarts.size() ? m_utf16[m_lineStarts[line + 1]] - 1 : m_parsed.size();
            if (!QStringView(m_parsed).sliced(start, end - start).endsWith(lines[k]))
                return;
            const auto at = m_placement(end - lines[k].size(), lines[k].size());
            if (!at)
                return;
            html += QStringLiteral("<span data-kx=\"%1\" data-kx-raw=\"%2\">").arg(*at).arg(k == 0 ? QStringLiteral("first") : QStringLiteral("block"))
                + escapedHTML(lines[k]) + QStringLiteral("</span>");
        }
        if (newline)
            html += u'\n';
        cmark_node_set_literal(node, html.toUtf8().constData());
    }

private:
    // The tree owns the new node once it is inserted. The renderer escapes this text itself.
    static void insertText(cmark_node* before, QStringView text)
    {
        cmark_node* node = cmark_node_new(CMARK_NODE_TEXT);
        cmark_node_set_literal(node, text.toUtf8().constData());
        cmark_node_insert_before(before, node);
    }
    static void insertHTML(cmark_node* before, const QString& html)
    {
        cmark_node* node = cmark_node_new(CMARK_NODE_HTML_INLINE);
        cmark_node_set_literal(node, html.toUtf8().constData());
        cmark_node_insert_before(before, node);
    }

    // References to the caller's objects: the text, the bytes and the callback must outlive the
    // wrapper.
    const QString& m_parsed;
    const QByteArray& m_utf8;
    const MarkdownSourceSpans::Placement& m_placement;
    // Indexed by byte, with one extra entry so that an end offset can be looked up too.
    std::vector<qsizetype> m_utf16;
    QList<qsizetype> m_lineStarts;
};

// A link whose text is not written between "[" and "](": an autolink, or a
// reference written by its text alone ("[r]", "[r][]"), where changing the
// text changes the address or loses it.
bool textIsNotFree(cmark_node* link, const Wrapper& wrapper, const QString& parsed)
{
    const auto written = wrapper.range(link);
    // A link that cannot be measured, such as one over several lines, counts as not free, so its
    // text stays unmarked.
    if (!written || written->second - written->first < 2)
        return true;
    const QStringView text = QStringView(parsed).sliced(written->first, written->second - written->first);
    if (!text.startsWith(u'['))
        return true;
    // An inline link such as [a](b) keeps its address apart from its text, so the text may change.
    if (text.endsWith(u')'))
        return false;
    // "[text][label]" with a label that is not empty.
    return !(text.endsWith(u']') && !text.endsWith(u"[]") && text.contains(u"]["));
}

bool isAutolink(cmark_node* link, const Wrapper& wrapper, const QString& parsed)
{
    // Separates the links in angle brackets from the other frozen ones, since these get runs of
    // their own in spite of being frozen.
    const auto written = wrapper.range(link);
    return written && written->second - written->first >= 3 && parsed.at(written->first) == u'<'
        && parsed.at(written->second - 1) == u'>';
}

} // namespace

void MarkdownSourceSpans::placeRawHTML(cmark_node* document, const QString& parsed, const QByteArray& utf8,
                                       const Placement& placement, std::vector<RawHTMLPlace>& places)
{
    const Wrapper wrapper(parsed, utf8, placement);
    // Gathered here first because the nodes will point into the caller's vector, whose elements
    // must not move after that.
    std::vector<std::pair<cmark_node*, RawHTMLPlace>> found;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (event != CMARK_EVENT_ENTER || (type != CMARK_NODE_HTML_INLINE && type != CMARK_NODE_HTML_BLOCK))
            continue;
        const char* literal = cmark_node_get_literal(node);
        if (!literal)
            continue;
        const QString shown = QString::fromUtf8(literal);
        if (type == CMARK_NODE_HTML_BLOCK) {
            // A block is recorded even when some of its lines have no place, along with its text,
            // from which wrapKeptBlock sanitizes it again. Inline HTML is recorded just when it is
            // placed in full.
            found.emplace_back(node, RawHTMLPlace{wrapper.lineOffsets(cmark_node_get_start_line(node), shown), shown});
            continue;
        }
        QList<qsizetype> offsets;
        if (!shown.contains(u'\n')) {
            const auto written = wrapper.range(node);
            if (!written || QStringView(parsed).sliced(written->first, written->second - written->first) != shown)
                continue;
            if (const auto at = placement(written->first, shown.size()))
                offsets.append(*at);
        } else if (const auto starts = wrapper.pieces(cmark_node_get_start_line(node), shown.split(u'\n'))) {
            const QStringList lines = shown.split(u'\n');
            for (qsizetype k = 0; k < lines.size(); ++k) {
                const auto at = placement(starts->at(k), lines[k].size());
                // One line that is empty or without a place spoils the whole node; the size test
                // below then discards what was gathered.
                if (!at || lines[k].isEmpty())
                    break;
                offsets.append(*at);
            }
            if (offsets.size() != lines.size())
                offsets.clear();
        }
        if (!offsets.isEmpty())
            found.emplace_back(node, RawHTMLPlace{offsets, {}});
    }
    cmark_iter_free(iter);
    places.clear();
    // Without the reserve a later push_back could move the elements and leave the pointers set
    // below dangling. For the same reason the caller must keep the vector unchanged until wrap has
    // run.
    places.reserve(found.size());
    for (const auto& [node, place] : found) {
        places.push_back(place);
        cmark_node_set_user_data(node, &places.back());
    }
}

void MarkdownSourceSpans::wrap(cmark_node* document, const QString& parsed, const QByteArray& utf8, const Placement& placement,
                               bool rawHTMLAsText)
{
    const Wrapper wrapper(parsed, utf8, placement);
    std::vector<cmark_node*> texts;
    std::vector<cmark_node*> codes;
    std::vector<cmark_node*> autolinks;
    std::vector<cmark_node*> rawInline;
    std::vector<cmark_node*> rawBlocks;
    cmark_iter* iter = cmark_iter_new(document);
    int frozen = 0; // inside links whose text cannot change freely, and images
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        // The test gives the same answer on entering and on leaving a link, so the count stays
        // balanced. Inside a frozen node further links are counted too, whatever their form.
        if (type == CMARK_NODE_IMAGE || (type == CMARK_NODE_LINK && (frozen > 0 || textIsNotFree(node, wrapper, parsed)))) {
            if (event == CMARK_EVENT_ENTER) {
                // Autolinks are taken when they are outermost; one inside an image or another
                // frozen link stays unmarked.
                if (type == CMARK_NODE_LINK && frozen == 0 && isAutolink(node, wrapper, parsed))
                    autolinks.push_back(node);
                ++frozen;
            } else {
                --frozen;
            }
            continue;
        }
        if (event != CMARK_EVENT_ENTER)
            continue;
        if (type == CMARK_NODE_HTML_BLOCK)
            rawBlocks.push_back(node);
        if (frozen > 0)
            continue;
        // User data on a text node means that it was raw HTML recorded by placeRawHTML, so its
        // offsets are at hand and it must not be matched as ordinary text.
        if (type == CMARK_NODE_TEXT && rawHTMLAsText && cmark_node_get_user_data(node))
            rawInline.push_back(node);
        else if (type == CMARK_NODE_TEXT)
            texts.push_back(node);
        else if (type == CMARK_NODE_CODE)
            codes.push_back(node);
    }
    cmark_iter_free(iter);
    // The tree is changed after the walk has ended, since inserting and freeing nodes would upset
    // the iterator. Each node stands in one list, so none is used after it was freed.
    for (cmark_node* node : texts)
        wrapper.wrapText(node);
    for (cmark_node* node : codes)
        wrapper.wrapCode(node);
    for (cmark_node* node : autolinks)
        wrapper.wrapAutolink(node);
    for (cmark_node* node : rawInline)
        wrapper.wrapRawInline(node, static_cast<const RawHTMLPlace*>(cmark_node_get_user_data(node))->offsets);
    for (cmark_node* node : rawBlocks) {
        // Shown as text, a block is compared with the source again; kept as HTML, it needs the
        // recorded place and stays unmarked without one.
        if (rawHTMLAsText)
            wrapper.wrapRawBlock(node);
        else if (const auto* place = static_cast<const RawHTMLPlace*>(cmark_node_get_user_data(node)))
            wrapper.wrapKeptBlock(node, *place);
    }
}

QStringList MarkdownSourceSpans::codeLines(cmark_node* document, const QString& parsed, const Placement& placement)
{
    // Numbered from 1 as in the wrapper, but in UTF-16 units: whole lines are compared here, so no
    // byte columns have to be converted.
    QList<qsizetype> lineStarts{0, 0};
    for (qsizetype at = parsed.indexOf(u'\n'); at >= 0; at = parsed.indexOf(u'\n', at + 1))
        lineStarts.append(at + 1);
    QStringList out;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_ENTER || cmark_node_get_type(node) != CMARK_NODE_CODE_BLOCK)
            continue;
        const char* literal = cmark_node_get_literal(node);
        QStringList lines = QString::fromUtf8(literal ? literal : "").split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        int fenceLength = 0;
        int fenceOffset = 0;
        char fenceCharacter = 0;
        const bool fenced = cmark_node_get_fenced(node, &fenceLength, &fenceOffset, &fenceCharacter) != 0;
        const int first = cmark_node_get_start_line(node) + (fenced ? 1 : 0);
        QStringList offsets;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const qsizetype line = first + k;
            qsizetype offset = -1;
            if (!lines[k].isEmpty() && line >= 1 && line < lineStarts.size()) {
                const qsizetype start = lineStarts[line];
                const qsizetype end = line + 1 < lineStarts.size() ? lineStarts[line + 1] - 1 : parsed.size();
                const QStringView written = QStringView(parsed).sliced(start, end - start);
                // Comparing from the end passes over container markers and indentation that the
                // parser removed.
                if (written.endsWith(lines[k])) {
                    if (const auto at = placement(end - lines[k].size(), lines[k].size()))
                        offset = *at;
                }
            }
            offsets.append(QString::number(offset));
        }
        // A block without lines adds an empty string, so the list keeps one entry per code block
        // and markCodeLines can count along.
        out.append(offsets.join(u','));
    }
    cmark_iter_free(iter);
    return out;
}

// Expects the list from codeLines for the same document, with the code blocks since rewritten as
// HTML blocks in unchanged order, because the two are matched by counting.
void MarkdownSourceSpans::markCodeLines(cmark_node* document, const QStringList& lines)
{
    qsizetype next = 0;
    std::vector<cmark_node*> blocks;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK)
            blocks.push_back(node);
    }
    cmark_iter_free(iter);
    for (cmark_node* node : blocks) {
        const char* literal = cmark_node_get_literal(node);
        const QByteArray html(literal ? literal : "");
        // The rewritten code blocks, in their order; raw HTML is never
        // written so (the sanitizer marks its tags, or it is text).
        const bool code = html.startsWith("<pre><code");
        // A diagram was a code block as well and uses up its entry below, though it gets no
        // attribute; skipping it here would shift the entries of the blocks after it.
        if (!code && !html.startsWith("<div class=\"mermaid\""))
            continue;
        if (next >= lines.size())
            return;
        const QString& offsets = lines.at(next++);
        if (!code || offsets.isEmpty())
            continue;
        QByteArray marked = html;
        // The attribute goes directly behind the tag name, ahead of a class, which is the form
        // relativeToBlock searches for when it makes the offsets relative.
        marked.insert(int(qstrlen("<pre><code")), " data-kx-lines=\"" + offsets.toLatin1() + '"');
        cmark_node_set_literal(node, marked.constData());
    }
}
