#pragma once

#include "TextReplacements.h"

#include <QList>
#include <QString>

// TeX between dollar signs is taken out before parsing (the parser would read
// its underscores and asterisks as emphasis) and put back as math elements
// afterwards; the page's render script typesets those elements.
class MathProcessor {
public:
    struct Expression {
        QString token;        // "KORVEXMATH" + index + "TOKEN", index = position in the list
        QString tex;          // trimmed, never empty
        bool display = false; // the "$$" form
        QString source;       // the formula as written, delimiters included
        friend bool operator==(const Expression&, const Expression&) = default;
    };

    struct Extraction {
        QString markdown;
        QList<Expression> expressions;
        QList<TextReplacement> replacements; // what made `markdown` from the text
    };

    // Every "$$…$$" (may span lines) and "$…$" (one line) outside ``` fenced code
    // becomes its token; a span whose TeX is blank stays in the text.
    static Extraction extract(const QString& text);

    // Each token that stands in text becomes <span class="math-inline"
    // data-tex="…">…</span> or <div class="math-display" data-tex="…">…</div>,
    // the TeX escaped in both. For the editable page (`withSource`) each also
    // carries its formula as written, base64 of UTF-8 in data-kx-source, and
    // is not editable in place: the page writes it back as written.
    static QString inject(const QList<Expression>& expressions, const QString& html, bool withSource = false);
    // Each token inside a tag becomes its formula as written, escaped for its
    // attribute: a dollar amount in a link's address or a formula in an
    // image's alt text stays what the author wrote. Runs right after
    // formatting, before the stages that read addresses.
    static QString restoreInTags(const QList<Expression>& expressions, const QString& html);

    MathProcessor() = delete;
};
