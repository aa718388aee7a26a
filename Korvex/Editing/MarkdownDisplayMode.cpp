/*
 * Works out the next display state from the current one and a command, keeping no state of its
 * own. The preview button functions also set the stored setting, while the two switches leave it
 * unset and refuse a document that is not Markdown with a beep.
 */
#include "MarkdownDisplayMode.h"

namespace MarkdownDisplayModes {

MarkdownDisplayTransition show(MarkdownPreviewMode mode)
{
    return {{true, mode == MarkdownPreviewMode::full, false}, true, false};
}

std::optional<MarkdownDisplayTransition> previewButton(MarkdownDisplayState state, QStringView name)
{
    const bool split = name == u"previewSplit" || name == u"preview";
    if (!split && name != u"previewFull")
        return std::nullopt;
    // In split, previewOnly is false and `split` true for "previewSplit", so they differ and the
    // preview closes; "previewFull" then finds both false and changes the mode. The editable flag
    // plays no part.
    if (state.previewShown && state.previewOnly != split)
        return MarkdownDisplayTransition{MarkdownDisplayState::editorOnly(), false, false};
    return show(split ? MarkdownPreviewMode::split : MarkdownPreviewMode::full);
}

MarkdownDisplayTransition togglePreviewOnly(MarkdownDisplayState state, bool isMarkdown)
{
    if (!isMarkdown)
        return {state, std::nullopt, true};
    MarkdownDisplayState next = state;
    next.previewShown = true;
    next.previewOnly = !state.previewOnly;
    if (!next.previewOnly)
        next.editable = false;
    return {next, std::nullopt, false};
}

MarkdownDisplayTransition toggleEditable(MarkdownDisplayState state, bool isMarkdown)
{
    if (!isMarkdown)
        return {state, std::nullopt, true};
    return {{true, false, !state.editable}, std::nullopt, false};
}

MarkdownDisplayState leavePreviewOnly(MarkdownDisplayState state)
{
    if (!state.previewOnly)
        return state;
    return MarkdownDisplayState::split();
}

} // namespace MarkdownDisplayModes
