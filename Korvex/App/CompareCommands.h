#pragma once

#include <QString>

class CompareViewController;
class QWidget;

// The main menu's file and find commands as the compare window answers them: the
// menu router asks here first, so that while the compare window is the key window
// Save, Save As, Save All, Reload, Close Tab and the find items act on the
// comparison instead of a document window's editor. Main thread only.
namespace CompareCommands {

// The comparison shown in `window`; none when it is not a compare window.
CompareViewController* viewIn(QWidget* window);

// True when the compare window runs `selector`.
bool answers(const QString& selector);

// Runs `selector` on `view` (Save As and Reload act on the active side); false
// when the compare window does not answer it.
bool perform(CompareViewController& view, const QString& selector);

} // namespace CompareCommands
