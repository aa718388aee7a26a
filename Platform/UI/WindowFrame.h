#pragma once

#include <QRect>

class QWidget;

// Where a window is, as a session saves it and puts it back. The place is that
// of the window's outer frame (the window manager's decoration included) and
// the size that of its content: the two things a program asks of a window
// manager and gets back, whatever decoration it draws, so a window comes back
// exactly where it was.
namespace Platform::WindowFrame {

QRect saved(const QWidget& window);
// Puts a window, shown or not, where saved() found it.
void restore(QWidget& window, const QRect& frame);

} // namespace Platform::WindowFrame
