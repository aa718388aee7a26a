#include "CommandRouter.h"

#include "AppDelegate.h"
#include "CompareCommands.h"
#include "DelegateCommands.h"
#include "DocumentWindow.h"

#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorMenuValidation.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Text/TextView.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace {

// Standard editing commands and the method of the focused text widget each calls.
struct EditCommand {
    const char* selector;
    void (Platform::TextView::*textView)();
    const char* widgetSlot;  // the slot of Qt's own line and text editors; none for delete
};

constexpr EditCommand editCommands[] = {
    {"undo:", &Platform::TextView::undo, "undo"},
    {"redo:", &Platform::TextView::redo, "redo"},
    {"cut:", &Platform::TextView::cut, "cut"},
    {"copy:", &Platform::TextView::copy, "copy"},
    {"paste:", &Platform::TextView::paste, "paste"},
    {"delete:", nullptr, nullptr},
    {"selectAll:", &Platform::TextView::selectAll, "selectAll"},
};

const EditCommand* editCommand(const QString& selector)
{
    for (const EditCommand& command : editCommands) {
        if (selector == QLatin1String(command.selector))
            return &command;
    }
    return nullptr;
}

bool isWindowCommand(const QString& selector)
{
    return selector == QLatin1String("performClose:") || selector == QLatin1String("performMiniaturize:")
        || selector == QLatin1String("performZoom:") || selector == QLatin1String("arrangeInFront:");
}

bool isApplicationCommand(const QString& selector)
{
    // No character palette exists on this desktop; the input method offers one.
    return selector == QLatin1String("terminate:") || selector == QLatin1String("orderFrontCharacterPalette:");
}

QWidget* keyWindow()
{
    return QApplication::activeWindow();
}

// The widget with the keyboard focus in the key window, also while a menu of that
// window is open.
QWidget* focusedWidget()
{
    if (QWidget* window = keyWindow())
        return window->focusWidget();
    return QApplication::focusWidget();
}

bool runEditCommand(const EditCommand& command, QWidget* focus, bool dryRun)
{
    if (auto* textView = qobject_cast<Platform::TextView*>(focus)) {
        if (!dryRun) {
            if (command.textView)
                (textView->*command.textView)();
            else if (textView->selectedRange().length > 0)
                textView->deleteForward();
        }
        return true;
    }
    if (!focus)
        return false;
    if (!command.widgetSlot) {
        // Delete removes the selection; Qt's editors have no slot for it.
        auto* lineEdit = qobject_cast<QLineEdit*>(focus);
        auto* textEdit = qobject_cast<QTextEdit*>(focus);
        auto* plainTextEdit = qobject_cast<QPlainTextEdit*>(focus);
        if (!dryRun) {
            if (lineEdit && lineEdit->hasSelectedText())
                lineEdit->del();
            else if (textEdit)
                textEdit->textCursor().removeSelectedText();
            else if (plainTextEdit)
                plainTextEdit->textCursor().removeSelectedText();
        }
        return lineEdit || textEdit || plainTextEdit;
    }
    const QByteArray slot = QByteArray(command.widgetSlot) + "()";
    if (focus->metaObject()->indexOfMethod(slot.constData()) < 0)
        return false;
    if (!dryRun)
        QMetaObject::invokeMethod(focus, command.widgetSlot);
    return true;
}

void runWindowCommand(const QString& selector, QWidget* window)
{
    if (selector == QLatin1String("performClose:")) {
        window->close();
    } else if (selector == QLatin1String("performMiniaturize:")) {
        window->showMinimized();
    } else if (selector == QLatin1String("performZoom:")) {
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
    } else if (selector == QLatin1String("arrangeInFront:")) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* each : windows) {
            if (each->isVisible() && each != window && qobject_cast<DocumentWindow*>(each))
                each->raise();
        }
        window->raise();
        window->activateWindow();
    }
}

void terminate()
{
    // The shell's quit path asks about unsaved documents and saves the session.
    if (AppDelegate* delegate = AppDelegate::shared()) {
        delegate->terminate();
        return;
    }
    QApplication::closeAllWindows();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window->isVisible() && qobject_cast<const DocumentWindow*>(window))
            return;
    }
    QCoreApplication::quit();
}

const char* const delegateProperty = "delegate";

AppDelegate* delegateOf(const QAction* item)
{
    return qobject_cast<AppDelegate*>(item->property(delegateProperty).value<QPointer<QObject>>().data());
}

bool isDelegateItem(const QAction* item)
{
    return item->property(delegateProperty).isValid();
}

EditorViewController* editorOf(QWidget* widget, bool outermost)
{
    EditorViewController* found = nullptr;
    for (QWidget* each = widget; each; each = each->parentWidget()) {
        if (auto* root = qobject_cast<EditorRootView*>(each); root && root->editor) {
            found = root->editor;
            if (!outermost)
                return found;
        }
        if (each->isWindow())
            break;
    }
    return found;
}

} // namespace

void CommandRouter::setCommand(QAction* item, const QString& selector, AppDelegate* delegate)
{
    item->setProperty(EditorCommands::selectorProperty, selector);
    if (delegate)
        item->setProperty(delegateProperty, QVariant::fromValue(QPointer<QObject>(delegate)));
}

QString CommandRouter::selectorOf(const QAction* item)
{
    return item ? item->property(EditorCommands::selectorProperty).toString() : QString();
}

EditorViewController* CommandRouter::targetEditor(const QString& selector)
{
    const bool outermost = EditorCommands::actsOnWindow(selector);
    if (EditorViewController* editor = editorOf(focusedWidget(), outermost))
        return editor;
    if (auto* window = qobject_cast<DocumentWindow*>(keyWindow()))
        return &window->editor();
    return nullptr;
}

bool CommandRouter::send(QAction* item)
{
    const QString selector = selectorOf(item);
    if (selector.isEmpty())
        return false;
    if (CompareViewController* compare = CompareCommands::viewIn(keyWindow());
        compare && CompareCommands::answers(selector))
        return CompareCommands::perform(*compare, selector);
    if (isDelegateItem(item)) {
        AppDelegate* delegate = delegateOf(item);
        return delegate && DelegateCommands::perform(*delegate, selector, item);
    }
    if (const EditCommand* command = editCommand(selector))
        return runEditCommand(*command, focusedWidget(), false);
    if (isWindowCommand(selector)) {
        QWidget* window = keyWindow();
        if (!window)
            return false;
        runWindowCommand(selector, window);
        return true;
    }
    if (isApplicationCommand(selector)) {
        if (selector == QLatin1String("terminate:"))
            terminate();
        return true;
    }
    EditorViewController* editor = targetEditor(selector);
    return editor && EditorCommands::perform(*editor, selector, item);
}

bool CommandRouter::validate(QAction* item)
{
    const QString selector = selectorOf(item);
    if (selector.isEmpty())
        return item->isEnabled();
    if (CompareCommands::viewIn(keyWindow()) && CompareCommands::answers(selector))
        return true;
    if (isDelegateItem(item))
        return delegateOf(item) && DelegateCommands::answers(selector);
    if (const EditCommand* command = editCommand(selector))
        return runEditCommand(*command, focusedWidget(), true);
    if (isWindowCommand(selector))
        return keyWindow() != nullptr;
    if (isApplicationCommand(selector))
        return true;
    EditorViewController* editor = targetEditor(selector);
    if (!editor || !EditorCommands::answers(selector))
        return false;
    return EditorMenuValidation::validateMenuItem(*editor, item);
}
