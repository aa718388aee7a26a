// What a test that drives the built program from outside needs of it.
#include "AppDelegate.h"

#include "DocumentWindow.h"

#include <Korvex/Editor/EditorFileOpener.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/Dispatch.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

void AppDelegate::typeIntoWindowsForTesting(const QString& text)
{
    // A large file named at launch is still being read: the typing goes into it, not beside it.
    for (DocumentWindow* window : std::as_const(windowControllers)) {
        if (window->editor().opener().isReading()) {
            Platform::Dispatch::mainAsyncAfter(0.1, [self = QPointer<AppDelegate>(this), text] {
                if (self)
                    self->typeIntoWindowsForTesting(text);
            });
            return;
        }
    }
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
