#pragma once

#include <QStringView>

#include <optional>

// The display modes of a Markdown document in an editor window and every
// transition between them, free of views: the editor's Markdown mode applies the
// state a transition returns (creating or closing the preview, hiding the text).
//
//   mode                    preview  previewOnly  editable   text view   page
//   editor only             no       false        false      shown       -
//   split                   yes      false        false      shown       read-only beside the text
//   preview only            yes      true         false      hidden      read-only, whole area
//   editable preview        yes      false        true       shown       editable beside the text
//   editable preview alone  yes      true         true       hidden      editable, whole area
struct MarkdownDisplayState {
    bool previewShown = false;
    bool previewOnly = false;
    bool editable = false;

    friend bool operator==(const MarkdownDisplayState&, const MarkdownDisplayState&) = default;

    static MarkdownDisplayState editorOnly() { return {}; }
    static MarkdownDisplayState split() { return {true, false, false}; }
    static MarkdownDisplayState previewAlone() { return {true, true, false}; }
    static MarkdownDisplayState editablePreview() { return {true, false, true}; }
    static MarkdownDisplayState editablePreviewAlone() { return {true, true, true}; }

    // The text view is shown (and editable) unless the page fills the area.
    bool textShown() const { return !(previewShown && previewOnly); }
};

// The mode argument of showing the preview: beside the text or instead of it.
enum class MarkdownPreviewMode { split = 0, full = 1 };

// The result of one command: the new state, what becomes of the setting
// "MarkdownPreviewAutoOpen" (none: unchanged), and whether the user hears the
// system beep instead.
struct MarkdownDisplayTransition {
    MarkdownDisplayState state;
    std::optional<bool> autoOpen;
    bool beep = false;

    friend bool operator==(const MarkdownDisplayTransition&, const MarkdownDisplayTransition&) = default;
};

namespace MarkdownDisplayModes {

// Showing the preview in a mode: the editable page is switched off and the
// setting stored true.
MarkdownDisplayTransition show(MarkdownPreviewMode mode);

// The toolbar's preview buttons ("previewSplit", also "preview", and
// "previewFull"): the button of the mode shown closes the preview (and stores the
// setting false), any other state shows that mode. None for another name.
std::optional<MarkdownDisplayTransition> previewButton(MarkdownDisplayState state, QStringView name);

// The preview-only switch; turning it off also ends the editable page.
MarkdownDisplayTransition togglePreviewOnly(MarkdownDisplayState state, bool isMarkdown);
// The editable-preview switch; always brings the text back beside the page.
MarkdownDisplayTransition toggleEditable(MarkdownDisplayState state, bool isMarkdown);
// Before a formatting command edits the text: the text comes back beside the page.
MarkdownDisplayState leavePreviewOnly(MarkdownDisplayState state);

} // namespace MarkdownDisplayModes
