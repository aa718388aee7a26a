/*
 * Swaps dollar-delimited formulas in Markdown for numbered tokens and later turns those tokens in
 * the HTML back into math elements or original source. The extract step builds the expression
 * list, and the number inside a token is its only link to that list, so both later steps need the
 * same list in unchanged order. They split the tokens between them: inject handles those in text,
 * restoreInTags those inside tags.
 */
#include "MathProcessor.h"

#include "HTMLPlaceholders.h"
#include "MarkdownEscape.h"
#include "TextReplacements.h"

#include <QRegularExpression>

namespace {

using Platform::TextRange;

QList<TextRange> fencedCodeRanges(const QString& text)
{
    // Both fence lines must start at column zero; the lazy body stops at the first line holding
    // only the closing backticks and whitespace.
    static const QRegularExpression fence(QStringLiteral("^```[^\\n]*\\n[\\s\\S]*?^```\\s*$"),
                                          QRegularExpression::MultilineOption);
    QList<TextRange> ranges;
    if (!fence.isValid())
        return ranges;
    for (auto it = fence.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        ranges.append(TextRange{match.capturedStart(), match.capturedLength()});
    }
    return ranges;
}

} // namespace

MathProcessor::Extraction MathProcessor::extract(const QString& text)
{
    // The double-dollar branch comes first, and the lookahead keeps the inline branch from
    // starting on a "$$". The dot may cross lines; the inline class excludes line breaks itself.
    static const QRegularExpression formula(QStringLiteral("\\$\\$(.+?)\\$\\$|\\$(?!\\$)([^$\\n]+?)\\$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // Every formula holds a "$": without one, no pass over the whole text.
    if (!formula.isValid() || !text.contains(u'$'))
        return {text, {}};
    const QList<TextRange> protectedRanges = fencedCodeRanges(text);

    Extraction result;
    QList<TextReplacement> replacements;
    qsizetype nextProtected = 0; // matches and fences both ascend, so one walk suffices
    for (auto it = formula.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const TextRange range{match.capturedStart(), match.capturedLength()};
        while (nextProtected < protectedRanges.size() && protectedRanges.at(nextProtected).end() <= range.location)
            ++nextProtected;
        if (nextProtected < protectedRanges.size() && protectedRanges.at(nextProtected).intersects(range))
            continue;
        // Group 1 starts at -1 when the inline branch matched.
        const bool display = match.capturedStart(1) >= 0;
        const QString tex = match.captured(display ? 1 : 2).trimmed();
        if (tex.isEmpty())
            continue;
        // Numbering by list size leaves no gaps: in "$a$ $ $ $b$" the blank middle one is skipped,
        // and a and b get 0 and 1.
        Expression expression{QStringLiteral("KORVEXMATH%1TOKEN").arg(result.expressions.size()), tex, display,
                              match.captured(0)};
        // The token is copied here, before the move below empties the expression.
        replacements.append({range, expression.token});
        result.expressions.append(std::move(expression));
    }
    result.markdown = applyTextReplacements(text, replacements);
    result.replacements = std::move(replacements);
    return result;
}

QString MathProcessor::inject(const QList<Expression>& expressions, const QString& html, bool withSource)
{
    if (expressions.isEmpty())
        return html;
    return replaceHTMLPlaceholders(html, QStringLiteral("KORVEXMATH"), QStringLiteral("TOKEN"),
                                   [&](qsizetype index, const HTMLPlaceholderSite& site) -> std::optional<QString> {
        // The bound matters because the document itself may contain token-like text with a number
        // beyond the list.
        if (site.inTag || index >= expressions.size())
            return std::nullopt;
        const Expression& e = expressions.at(index);
        const QString tex = markdownEscapeHTML(e.tex);
        // Base64 has no quotes, ampersands or angle brackets, so it needs no escaping here.
        const QString written = withSource ? QStringLiteral(" contenteditable=\"false\" data-kx-source=\"")
                + QString::fromLatin1(e.source.toUtf8().toBase64()) + u'"'
                                           : QString();
        // The two-argument arg() substitutes in one pass, so a "%2" within the TeX stays literal.
        return e.display ? QStringLiteral("<div class=\"math-display\" data-tex=\"%1\"%2>%1</div>").arg(tex, written)
                         : QStringLiteral("<span class=\"math-inline\" data-tex=\"%1\"%2>%1</span>").arg(tex, written);
    });
}

QString MathProcessor::restoreInTags(const QList<Expression>& expressions, const QString& html)
{
    if (expressions.isEmpty())
        return html;
    return replaceHTMLPlaceholders(html, QStringLiteral("KORVEXMATH"), QStringLiteral("TOKEN"),
                                   [&](qsizetype index, const HTMLPlaceholderSite& site) -> std::optional<QString> {
        if (!site.inTag || index >= expressions.size())
            return std::nullopt;
        return escapeForAttribute(expressions.at(index).source, site.attribute);
    });
}
