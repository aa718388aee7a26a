#pragma once

class QWidget;

namespace Platform {

// Lets Escape and Ctrl+W close `window` (a panel or tool window without the
// main menu, whose Close items only reach document windows), as they close such
// windows on this desktop. The keys act wherever the focus is inside the
// window and close it through QWidget::close(), so its own close handling
// runs; a popup of the window (a menu, a completion list) still takes Escape
// first. Install once per window.
void closeOnEscapeAndCtrlW(QWidget* window);

} // namespace Platform
