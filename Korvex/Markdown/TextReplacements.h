#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

// Every placeholder prefix + decimal number + suffix in the text replaced by
// what `replacement` gives for that number (written without leading zeros);
// placeholders it refuses stay as they are. One scan of the text.
QString replaceNumberedPlaceholders(const QString& text, const QString& prefix, const QString& suffix,
                                    const std::function<std::optional<QString>(qsizetype number)>& replacement);
