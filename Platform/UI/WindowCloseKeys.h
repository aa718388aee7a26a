#pragma once

class QWidget;

namespace Platform {

// Lets Escape and Ctrl+W close `window` (a panel or tool window without the
// main menu, whose Close items only reach document windows), as they close such
// windows on this desktop. The keys act wherever the focus is inside the
// window, unless the focused control uses them itself, and close it through
// QWidget::close(), so its own close handling runs; they win over the owner
// window's menu keys, in which a tool window otherwise takes part. Install
// once per window.
void closeOnEscapeAndCtrlW(QWidget* window);

} // namespace Platform
