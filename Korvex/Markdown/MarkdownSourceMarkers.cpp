/*
 * Ties the formatted HTML back to the document it came from, so that edited blocks can be written
 * back as source. Offsets travel backwards through the replacement lists of the stages and the cut
 * front matter, and a range counts as placed when it maps to the same characters at the same
 * length. The formatter gets that test as a callback and returns the blocks, whose sources are
 * then cut from the document so that they join without gaps. The footnote and link helpers
 * likewise keep what the author wrote.
 */
#include "MarkdownSourceMarkers.h"

#include "MarkdownFormatter.h"
#include "SourceOffsetMap.h"

#include <QRegularExpression>

namespace {

// Takes offsets in the text the stages made back to the document: the maps
// of the stages from the last to the first, then the front matter, which is
// cut off the front of the text whole.
class DocumentOffsets {
public:
    // The stage lists must come in reverse order of running, since each map takes the output of
    // the one before it. The front matter goes last, as one replacement of the document's head by
    // nothing: with a head of 20 characters, offset 5 of the remaining text is 25 in the document.
    DocumentOffsets(const QString& markdown, const FrontMatterProcessor::Extraction& frontMatter,
                    std::initializer_list<const QList<TextReplacement>*> stages)
    {
        for (const QList<TextReplacement>* stage : stages)
            m_maps.append(SourceOffsetMap(*stage));
        m_maps.append(SourceOffsetMap(
            QList<TextReplacement>{{{0, markdown.size() - frontMatter.markdown.size()}, QString()}}));
    }

    qsizetype operator()(qsizetype offset, SourceOffsetMap::Edge edge) const
    {
        for (const SourceOffsetMap& map : m_maps)
            offset = map.source(offset, edge);
        return offset;
    }

private:
    QList<SourceOffsetMap> m_maps;
};

// The spans' document offsets made relative to their block's start: a block
// whose text did not change keeps its markup when text before it changes.
QString relativeToBlock(const QString& html, qsizetype blockStart)
{
    // Both openings are matched literally, so the number must be the first attribute after the tag
    // name; markCodeLines and the span writers have to keep to that form.
    static const QLatin1String opening("<span data-kx=\"");
    static const QLatin1String lines("<pre><code data-kx-lines=\"");
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype span = html.indexOf(opening, from);
        const qsizetype code = html.indexOf(lines, from);
        if (span < 0 && code < 0)
            break;
        const bool isCode = code >= 0 && (span < 0 || code < span);
        const qsizetype digits = (isCode ? code + lines.size() : span + opening.size());
        const qsizetype close = html.indexOf(u'"', digits);
        out += QStringView(html).sliced(from, digits - from);
        QStringList offsets;
        // A span holds one number, a code block a comma-separated list. Negative entries mark
        // lines without a place and stay -1: with the block at 40, 45,-1,52 becomes 5,-1,12.
        for (const QStringView offset : QStringView(html).sliced(digits, close - digits).split(u',')) {
            const qsizetype value = offset.toLongLong();
            offsets.append(QString::number(value < 0 ? -1 : value - blockStart));
        }
        out += offsets.join(u',');
        from = close;
    }
    out += QStringView(html).sliced(from);
    return out;
}

} // namespace

// The length counts UTF-16 units of the document, not bytes of the encoded text. The source Hi
// plus a line break, with block length 2, gives kx:2:SGkK: three characters of source, of which
// the first two are the block.
QString MarkdownSourceMarkers::marker(QStringView source, qsizetype blockLength)
{
    // Base64 keeps the comment free of what would end it and of what the later
    // stages rewrite in the HTML (script schemes, placeholder tokens, tags).
    return QStringLiteral("<!--kx:%1:%2-->")
        .arg(QString::number(blockLength), QString::fromLatin1(source.toUtf8().toBase64()));
}

QStringList MarkdownSourceMarkers::definitionsAsWritten(const QString& markdown,
                                                        const FrontMatterProcessor::Extraction& frontMatter,
                                                        const MathProcessor::Extraction& math,
                                                        const FootnoteProcessor::Extraction& footnotes,
                                                        QList<QList<FootnoteProcessor::SourceRun>>* textRuns)
{
    // The definitions were taken out of the text the formulas were taken out of.
    const DocumentOffsets toSource(markdown, frontMatter, {&math.replacements});
    QStringList definitions;
    for (qsizetype i = 0; i < footnotes.notes.size(); ++i) {
        QString written;
        // Notes and removals are paired by index. A note without a removal still gets an empty
        // entry, so the result keeps the notes' order and count.
        if (i < footnotes.removals.size()) {
            const Platform::TextRange range = footnotes.removals.at(i).range;
            const qsizetype start = toSource(range.location, SourceOffsetMap::Edge::start);
            const qsizetype end = toSource(range.end(), SourceOffsetMap::Edge::end);
            const QString opening = QStringLiteral("[^") + footnotes.notes.at(i).identifier + QStringLiteral("]:");
            if (start >= 0 && end <= markdown.size() && start < end
                && QStringView(markdown).sliced(start, end - start).startsWith(opening))
                written = markdown.sliced(start, end - start);
        }
        definitions.append(written);
        if (textRuns) {
            // The note's text where the text without formulas has it, then
            // character by character in the document: formulas stay out.
            QList<FootnoteProcessor::SourceRun> runs;
            const QString& text = footnotes.notes.at(i).text;
            if (!written.isEmpty()) {
                const Platform::TextRange range = footnotes.removals.at(i).range;
                const QStringView definition = QStringView(math.markdown).sliced(range.location, range.length);
                const qsizetype opening = definition.indexOf(u':') + 1;
                // A note text that does not occur unchanged after the colon leaves this negative,
                // which ends the loop below before its first step.
                const qsizetype at = opening > 0 ? definition.indexOf(text, opening) : -1;
                for (qsizetype k = 0; at >= 0 && k < text.size(); ++k) {
                    // A character counts when its two edges lie exactly one apart and the document
                    // has the same character there; a placeholder fails this and splits the run.
                    const qsizetype offset = toSource(range.location + at + k, SourceOffsetMap::Edge::start);
                    if (toSource(range.location + at + k + 1, SourceOffsetMap::Edge::end) != offset + 1
                        || offset >= markdown.size() || markdown.at(offset) != text.at(k))
                        continue;
                    // Grows the last run while both sides are adjacent: characters 0 to 2 at
                    // offsets 50 to 52 make one run of 3, and character 3 at offset 60 starts
                    // another.
                    if (!runs.isEmpty() && runs.last().start + runs.last().length == k
                        && runs.last().sourceOffset + runs.last().length == offset)
                        ++runs.last().length;
                    else
                        runs.append({k, 1, offset});
                }
            }
            textRuns->append(runs);
        }
    }
    return definitions;
}

QString MarkdownSourceMarkers::keepLinkAddresses(const QString& html)
{
    static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\""));
    if (!html.contains(QLatin1String("<a href=\"")))
        return html;
    QList<TextReplacement> additions;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // The formatter escapes only these in an address.
        QString address = match.captured(1);
        // The ampersand has to come last: replaced first, it would turn &amp;lt; into &lt; and the
        // next steps would make that a bare bracket the address does not have.
        address.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#x27;"), QLatin1String("'"))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        additions.append({{match.capturedEnd(), 0},
                          QStringLiteral(" data-kx-href=\"") + QString::fromLatin1(address.toUtf8().toBase64()) + u'"'});
    }
    return applyTextReplacements(html, additions);
}

QString MarkdownSourceMarkers::notesMarker()
{
    return QStringLiteral("<!--kx-notes-->");
}

std::optional<MarkdownSourceMarkers::Marked> MarkdownSourceMarkers::format(
    const QString& markdown, const FrontMatterProcessor::Extraction& frontMatter, const MathProcessor::Extraction& math,
    const FootnoteProcessor::Extraction& footnotes, const MarkdownEscapeRewriter& rewriter)
{
    if (markdown.contains(u'\r'))
        return std::nullopt;
    const qsizetype frontLength = markdown.size() - frontMatter.markdown.size();
    const DocumentOffsets toSource(markdown, frontMatter,
                                   {&footnotes.references, &footnotes.removals, &math.replacements});
    const QString& parsed = footnotes.markdown;
    const auto placement = [&](qsizetype start, qsizetype length) -> std::optional<qsizetype> {
        const qsizetype at = toSource(start, SourceOffsetMap::Edge::start);
        // The length test rejects ranges that hold something a stage put in or took out. It stands
        // before the slice, together with the bounds test, to keep the slice inside the document.
        if (at < 0 || toSource(start + length, SourceOffsetMap::Edge::end) != at + length || at + length > markdown.size()
            || QStringView(markdown).sliced(at, length) != QStringView(parsed).sliced(start, length))
            return std::nullopt;
        return at;
    };
    const auto blocks = MarkdownFormatter::blocks(parsed, rewriter, placement);
    if (!blocks)
        return std::nullopt;

    struct Range {
        qsizetype start;
        qsizetype end;
    };
    QList<Range> ranges;
    ranges.reserve(blocks->size());
    for (const MarkdownFormattedRun& block : *blocks) {
        const Range range{toSource(block.start, SourceOffsetMap::Edge::start),
                          toSource(block.start + block.length, SourceOffsetMap::Edge::end)};
        // Overlapping or unordered blocks would give the slices below a negative length or repeat
        // source, so the whole result is given up.
        if (range.end < range.start || (!ranges.isEmpty() && range.start < ranges.last().end))
            return std::nullopt;
        ranges.append(range);
    }

    Marked marked;
    // Without blocks the opening marker carries the entire document.
    const qsizetype firstStart = ranges.isEmpty() ? markdown.size() : ranges.first().start;
    qsizetype frontEnd = frontMatter.html.isEmpty() ? 0 : frontLength;
    // The line break that ends the front matter belongs to the marker's source but not to its
    // length: a head of 20 characters with a final break counts as 19.
    if (frontEnd > 0 && markdown.at(frontEnd - 1) == u'\n')
        --frontEnd;
    frontEnd = std::min(frontEnd, firstStart);
    marked.openingMarker = marker(QStringView(markdown).first(firstStart), frontEnd);
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        // Text between two blocks goes with the earlier one, and the tail of the document with the
        // last. For A, a blank line and B, starting at 0 and 3, the first source is A with both
        // line breaks.
        const qsizetype next = i + 1 < ranges.size() ? ranges.at(i + 1).start : markdown.size();
        marked.html += marker(QStringView(markdown).sliced(ranges.at(i).start, next - ranges.at(i).start),
                              ranges.at(i).end - ranges.at(i).start);
        marked.html += relativeToBlock(blocks->at(i).html, ranges.at(i).start);
    }
    return marked;
}
