#include "WindowFrame.h"

#include <QWidget>

namespace Platform::WindowFrame {

QRect saved(const QWidget& window)
{
    // A window's pos() is its frame's, its size() its content's.
    return QRect(window.pos(), window.size());
}

void restore(QWidget& window, const QRect& frame)
{
    window.resize(frame.size());
    // Moving a window places its frame; setting its geometry would place its
    // content, which a window manager may take for the frame's place and move
    // the window by its decoration at every launch.
    window.move(frame.topLeft());
}

} // namespace Platform::WindowFrame
