/*
 * Carries footnotes around a Markdown parser in two phases. Before parsing, extract() cuts out the
 * definitions and puts numbered tokens in place of the references; after it, restoreInTags() and
 * inject() turn the tokens in the HTML back into something readable. The note list links the
 * phases: a token holds only a number, which is looked up as position number - 1, so the list must
 * reach the later calls unchanged and in order.
 */
#include "FootnoteProcessor.h"

#include "HTMLPlaceholders.h"
#include "MarkdownEscape.h"
#include "TextReplacements.h"

#include <QHash>
#include <QRegularExpression>

FootnoteProcessor::Extraction FootnoteProcessor::extract(const QString& text)
{
    // The dot stops before a line feed, so removing a match keeps the line break and the line
    // count of the text.
    static const QRegularExpression definition(QStringLiteral("^\\[\\^([^\\]]+)\\]:[ \\t]*(.*)$"),
                                               QRegularExpression::MultilineOption);
    static const QRegularExpression reference(QStringLiteral("\\[\\^([^\\]]+)\\]"));
    if (!definition.isValid())
        return {text, {}};

    Extraction result;
    QList<TextReplacement> removals;
    for (auto it = definition.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        result.notes.append(Note{match.captured(1), int(result.notes.size()) + 1, match.captured(2).trimmed()});
        removals.append({{match.capturedStart(), match.capturedLength()}, QString()});
    }
    // The two replacement lists use different coordinates: removals are offsets in the original
    // text, tokens are offsets in the text without definitions. "a[^x]\n[^x]: note" first becomes
    // "a[^x]\n" and then "aKORVEXFNREF1TOKEN\n".
    const QString withoutDefinitions = applyTextReplacements(text, removals);
    result.removals = removals;
    if (result.notes.isEmpty() || !reference.isValid()) {
        result.markdown = withoutDefinitions;
        return result;
    }

    // When an identifier is defined twice, both notes keep their own number and list item, but
    // references go to the first: two definitions of "a" become notes 1 and 2, and each "[^a]"
    // gets token 1.
    QHash<QString, int> firstNumber;
    for (const Note& note : result.notes)
        if (!firstNumber.contains(note.identifier))
            firstNumber.insert(note.identifier, note.number);
    QList<TextReplacement> tokens;
    for (auto it = reference.globalMatch(withoutDefinitions); it.hasNext();) {
        const auto match = it.next();
        const auto found = firstNumber.constFind(match.captured(1));
        if (found == firstNumber.constEnd())
            continue;
        tokens.append({{match.capturedStart(), match.capturedLength()}, QStringLiteral("KORVEXFNREF%1TOKEN").arg(*found)});
    }
    result.markdown = applyTextReplacements(withoutDefinitions, tokens);
    result.references = std::move(tokens);
    return result;
}

QString FootnoteProcessor::inject(const QList<Note>& notes, const QString& html, const QStringList& definitions,
                                  const QList<QList<SourceRun>>& textRuns)
{
    if (notes.isEmpty())
        return html;
    QString result = replaceHTMLPlaceholders(html, QStringLiteral("KORVEXFNREF"), QStringLiteral("TOKEN"),
                                             [&](qsizetype number, const HTMLPlaceholderSite& site) -> std::optional<QString> {
        // The range check guards notes.at(), since the document itself may contain text that looks
        // like a token. Tokens inside tags are declined because a link cannot stand in an
        // attribute; restoreInTags() takes exactly those.
        if (site.inTag || number < 1 || number > notes.size())
            return std::nullopt;
        const Note& note = notes.at(number - 1);
        // Passing all values in one arg() call matters: they are filled in together, so an
        // identifier that contains "%1" is not expanded again.
        return QStringLiteral("<sup class=\"footnote-ref\" id=\"fnref-%1\" data-footnote=\"%2\"%3>"
                              "<a href=\"#fn-%1\">[%1]</a></sup>")
            .arg(QString::number(note.number), markdownEscapeHTML(note.identifier),
                 definitions.isEmpty() ? QString() : QStringLiteral(" contenteditable=\"false\""));
    });

    result += QStringLiteral("<section class=\"footnotes\"><hr><ol>");
    for (const Note& note : notes) {
        const qsizetype index = note.number - 1;
        // Both optional lists are matched by note number and may be shorter than the notes; a note
        // without an entry gets no attribute or spans. Base64 is plain ASCII, so it needs no
        // escaping here.
        const QString written = index < definitions.size() && !definitions.at(index).isEmpty()
            ? QStringLiteral(" data-kx-source=\"") + QString::fromLatin1(definitions.at(index).toUtf8().toBase64()) + u'"'
            : QString();
        QString text;
        qsizetype from = 0;
        // Runs must be ascending and must not overlap, because `from` only moves forward. For "see
        // foo" with a run at 4 of length 3 and source offset 20, "see " is added bare, "foo" goes
        // into a span marked 20, and nothing is left for the tail.
        for (const SourceRun& run : index < textRuns.size() ? textRuns.at(index) : QList<SourceRun>()) {
            text += markdownEscapeHTML(note.text.mid(from, run.start - from));
            text += QStringLiteral("<span data-kx-at=\"%1\">").arg(run.sourceOffset)
                + markdownEscapeHTML(note.text.mid(run.start, run.length)) + QStringLiteral("</span>");
            from = run.start + run.length;
        }
        text += markdownEscapeHTML(note.text.mid(from));
        result += QStringLiteral("<li id=\"fn-%1\" data-footnote=\"%2\"%4>%3 <a href=\"#fnref-%1\">\u21a9</a></li>")
                      .arg(QString::number(note.number), markdownEscapeHTML(note.identifier), text, written);
    }
    result += QStringLiteral("</ol></section>");
    return result;
}

QString FootnoteProcessor::restoreInTags(const QList<Note>& notes, const QString& html)
{
    if (notes.isEmpty())
        return html;
    return replaceHTMLPlaceholders(html, QStringLiteral("KORVEXFNREF"), QStringLiteral("TOKEN"),
                                   [&](qsizetype number, const HTMLPlaceholderSite& site) -> std::optional<QString> {
        if (!site.inTag || number < 1 || number > notes.size())
            return std::nullopt;
        const QString written = QStringLiteral("[^") + notes.at(number - 1).identifier + u']';
        return escapeForAttribute(written, site.attribute);
    });
}
