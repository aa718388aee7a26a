#include "KeyMonitor.h"

#include "DocumentWindow.h"

#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorWindowFrame.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // A key reaches the window first and is handed on to its focus widget from
    // there: taking it at the window sees each press once, before anyone else.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    // An open pop-up menu takes the keys through the window beneath it (it never
    // has the keyboard focus itself): the arrows walk it and Escape closes it.
    if (QApplication::activePopupWidget())
        return false;
    auto* window = qobject_cast<DocumentWindow*>(QApplication::activeWindow());
    if (!window || window->windowHandle() != watched)
        return false;
    EditorWindowFrame* frame = EditorFeatures::find<EditorWindowFrame>(window->editor());
    return frame && frame->handleUnfocusedKeyDown(static_cast<QKeyEvent*>(event));
}
