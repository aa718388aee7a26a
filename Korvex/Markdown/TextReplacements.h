#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QString>


// Replacing many ranges of one text at once. The stages collect their ranges
// in UTF-16 units of the original text and replace them together, so every
// range stays valid no matter how long the replacements are; building the
// result in one forward pass keeps a large document linear.
struct TextReplacement {
    Platform::TextRange range;
    QString text;
};

// The ranges must be ascending and must not overlap.
QString applyTextReplacements(const QString& text, const QList<TextReplacement>& replacements);
