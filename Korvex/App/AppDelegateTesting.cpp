// What a test that drives the built program from outside needs of it.
#include "AppDelegate.h"

#include "DocumentWindow.h"

#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorFileOpener.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Find/FindBarView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/Dispatch.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Key by key, as typing reaches a view.
void typeInto(QWidget* view, const QString& text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(view, &press);
    }
}

} // namespace

bool AppDelegate::retryWhileReadingForTesting(const std::function<void(AppDelegate&)>& again)
{
    // A large file named at launch is still being read: the keys go into it, not beside it.
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        if (EditorFeatures::of<EditorFileOpener>(window->editor()).isReading()) {
            Platform::Dispatch::mainAsyncAfter(0.1, [self = QPointer<AppDelegate>(this), again] {
                if (self)
                    again(*self);
            });
            return true;
        }
    }
    return false;
}

void AppDelegate::typeIntoWindowsForTesting(const QString& text)
{
    if (retryWhileReadingForTesting([text](AppDelegate& self) { self.typeIntoWindowsForTesting(text); }))
        return;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        if (EditorTextView* view = window->editor().editorTextView())
            typeInto(view, text);
    }
}

void AppDelegate::findInWindowsForTesting(const QString& query)
{
    if (retryWhileReadingForTesting([query](AppDelegate& self) { self.findInWindowsForTesting(query); }))
        return;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        EditorFindFeature& find = EditorFeatures::of<EditorFindFeature>(window->editor());
        find.showFind(false);
        FindBarView* bar = find.findBarView();
        if (!bar)
            continue;
        typeInto(bar->searchField(), query);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(bar->searchField(), &enter);
    }
}
