#include "StandardCommands.h"

#include "AppDelegate.h"
#include "DocumentWindow.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Platform/Text/TextView.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// Whether `focus` answers the command; runs it unless `dryRun`.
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

void zoom(QWidget* window)
{
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void arrangeInFront(QWidget* window)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* each : windows) {
        if (each->isVisible() && each != window && qobject_cast<DocumentWindow*>(each))
            each->raise();
    }
    window->raise();
    window->activateWindow();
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

} // namespace

void StandardCommands::registerCommands(CommandRegistry& registry)
{
    for (const EditCommand& command : editCommands) {
        registry.add(
            QString::fromLatin1(command.selector), CommandReceiver::focusedWidget,
            [&command](const CommandContext& context) { runEditCommand(command, context.focusWidget, false); },
            [&command](const CommandContext& context) {
                return CommandState{.enabled = runEditCommand(command, context.focusWidget, true), .checked = {}};
            });
    }

    const auto addWindow = [&](const char* selector, void (*run)(QWidget*)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::keyWindow,
                     [run](const CommandContext& context) { run(context.keyWindow); });
    };
    addWindow("performClose:", [](QWidget* window) { window->close(); });
    addWindow("performMiniaturize:", [](QWidget* window) { window->showMinimized(); });
    addWindow("performZoom:", zoom);
    addWindow("arrangeInFront:", arrangeInFront);

    registry.add(QStringLiteral("terminate:"), CommandReceiver::delegate, [](const CommandContext&) { terminate(); });
}
