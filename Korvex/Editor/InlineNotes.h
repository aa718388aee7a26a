#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

#include <optional>
#include <vector>

// Notes the editor shows in its text without being part of it: hints after a
// character (a type, a parameter name) and lens buttons above a line ("2
// references"). Plain values of the editor's own; whoever knows the notes (the
// language services) hands them over through an InlineNoteProvider.

struct InlineHint {
    qsizetype offset = 0; // UTF-16 offset in the shown text
    QString label;
    bool paddingLeft = false; // 4 pixels of left padding instead of 1
    friend bool operator==(const InlineHint&, const InlineHint&) = default;
};

struct InlineLens {
    Platform::TextRange range; // its location anchors the button; equal ranges are the same lens
    std::optional<QString> title; // none: the lens is not resolved yet and shows "⋯"
    friend bool operator==(const InlineLens&, const InlineLens&) = default;
};

class InlineNoteProvider {
public:
    virtual ~InlineNoteProvider() = default;
    // The notes of the text as shown now; asked whenever the view places its labels.
    virtual std::vector<InlineHint> inlineHints() const = 0;
    virtual std::vector<InlineLens> inlineLenses() const = 0;
    // The button of a lens was pressed: `index` in inlineLenses(), the first
    // of the lenses with that range.
    virtual void lensPressed(std::size_t index) = 0;
};
