#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QColor>

namespace Platform {

enum class UnderlineStyle { None, Single, Thick, Wave };

// Attributes a view lays over its text without changing it: syntax colours,
// find matches, diagnostics, invisibles, bracket pairs, extra selections. An
// invalid colour leaves that attribute as the text has it.
struct OverlayStyle {
    QColor foreground;
    QColor background;
    UnderlineStyle underline = UnderlineStyle::None;
    QColor underlineColor; // invalid: the text colour

    friend bool operator==(const OverlayStyle&, const OverlayStyle&) = default;
};

struct Overlay {
    TextRange range;
    OverlayStyle style;

    friend bool operator==(const Overlay&, const Overlay&) = default;
};

} // namespace Platform
