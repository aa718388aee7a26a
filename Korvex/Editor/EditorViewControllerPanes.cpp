// The window's pane and split commands, answered by its pane tree.
#include "EditorViewController.h"

#include "EditorPaneTree.h"

// Hands the commands on to m_panes without testing it, so the pane tree must exist before one of
// them is called.
void EditorViewController::menuSetPaneLayoutSingle()
{
    // Comes before the layout change, while the focused pane is still there to be asked for its
    // document.
    m_panes->showFocusedPaneDocumentInWindow();
    m_panes->setLayout(EditorPaneLayout::single);
}

void EditorViewController::menuSetPaneLayoutTwo()
{
    m_panes->setLayout(EditorPaneLayout::two);
}

void EditorViewController::menuSetPaneLayoutFour()
{
    m_panes->setLayout(EditorPaneLayout::four);
}

void EditorViewController::menuFocusNextPane()
{
    m_panes->focusNextPane();
}

void EditorViewController::menuToggleSplitEditor()
{
    m_panes->toggleSplitEditor();
}

void EditorViewController::menuWidenSplit()
{
    m_panes->widenSplit();
}

void EditorViewController::menuNarrowSplit()
{
    m_panes->narrowSplit();
}
