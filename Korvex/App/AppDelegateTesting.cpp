// What a test that drives the built program from outside needs of it.
#include "AppDelegate.h"

#include "DocumentWindow.h"

#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QCoreApplication>
#include <QKeyEvent>

void AppDelegate::typeIntoWindowsForTesting(const QString& text)
{
    for (DocumentWindow* window : std::as_const(windowControllers)) {
        EditorTextView* view = window->editor().editorTextView();
        if (!view)
            continue;
        // Key by key, as typing reaches the text view.
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(view, &press);
        }
    }
}
