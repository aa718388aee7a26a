#pragma once

class EditorViewController;

// The view switches of an editor window, each taking the wanted state: they
// change the window at once and store the choice, so that new windows and the
// next launch start with it. Other open windows follow when the preferences are
// applied to them again. The font, line-number and invisibles switches reach the
// split editor's text view too.
namespace ViewSwitches {

void setLineNumbers(EditorViewController& editor, bool shown);
void setInvisibles(EditorViewController& editor, bool shown);
void setMinimap(EditorViewController& editor, bool shown);
void setStatusBar(EditorViewController& editor, bool shown);
void setHighlighting(EditorViewController& editor, bool enabled);
void setWordWrap(EditorViewController& editor, bool enabled);
// The main text view's flag; the split view keeps its own.
void setAutoIndent(EditorViewController& editor, bool enabled);
void setSoftTabs(EditorViewController& editor, bool enabled);

} // namespace ViewSwitches
