#pragma once

#include <QString>

// The metadata block a Markdown document may open with: a line "---", lines of
// "key: value", and a closing "---" line. It is cut off before parsing and shown
// as a collapsed box of rows; no key has a meaning of its own.
class FrontMatterProcessor {
public:
    struct Extraction {
        QString markdown; // the text after the block (LF line ends), or the input unchanged
        QString html;     // the box, empty when the document has no front matter
    };

    // The box is a details element of class "frontmatter" holding a summary
    // "Front Matter" and a table of rows. Its data-source attribute carries the
    // block exactly as written (opening to closing line, LF line ends), so the
    // editable page can give the block back verbatim.
    static Extraction extract(const QString& text);

    FrontMatterProcessor() = delete;
};
