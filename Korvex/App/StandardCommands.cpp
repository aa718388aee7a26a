#include "StandardCommands.h"

#include "AppDelegate.h"
#include "DocumentWindow.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/StandardCommandIds.h>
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
    {StandardCommandIds::undo, &Platform::TextView::undo, "undo"},
    {StandardCommandIds::redo, &Platform::TextView::redo, "redo"},
    {StandardCommandIds::cut, &Platform::TextView::cut, "cut"},
    {StandardCommandIds::copy, &Platform::TextView::copy, "copy"},
    {StandardCommandIds::paste, &Platform::TextView::paste, "paste"},
    {StandardCommandIds::deleteSelection, nullptr, nullptr},
    {StandardCommandIds::selectAll, &Platform::TextView::selectAll, "selectAll"},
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

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = StandardCommandIds::undo, .title = "復原", .key = key(cmd, "z"), .image = "arrow.uturn.backward", .toolbar = {.icon = "arrow-back-up"}, .enabling = CommandEnabling::canUndo},
    {.id = StandardCommandIds::redo, .title = "重做", .key = key(shift | cmd, "z"), .image = "arrow.uturn.forward", .toolbar = {.icon = "arrow-forward-up"}, .enabling = CommandEnabling::canRedo},
    {.id = StandardCommandIds::cut, .title = "剪下", .key = key(cmd, "x"), .image = "scissors", .toolbar = {.icon = "scissors"}, .enabling = CommandEnabling::selection},
    {.id = StandardCommandIds::copy, .title = "複製", .key = key(cmd, "c"), .image = "doc.on.doc", .toolbar = {.icon = "copy"}, .enabling = CommandEnabling::selection},
    {.id = StandardCommandIds::paste, .title = "貼上", .key = key(cmd, "v"), .image = "doc.on.clipboard", .toolbar = {.icon = "clipboard"}, .enabling = CommandEnabling::editable},
    {.id = StandardCommandIds::deleteSelection, .title = "刪除", .image = "trash"},
    {.id = StandardCommandIds::selectAll, .title = "全選", .key = key(cmd, "a"), .image = "selection.pin.in.out", .toolbar = {.symbol = "rectangle.dashed"}, .enabling = CommandEnabling::textView},
    {.id = StandardCommandIds::performClose, .title = "關閉視窗", .key = key(shift | cmd, "w"), .image = "xmark.rectangle"},
    {.id = StandardCommandIds::performMiniaturize, .title = "最小化", .key = key(cmd, "m"), .image = "minus.circle"},
    {.id = StandardCommandIds::performZoom, .title = "縮放", .image = "arrow.up.left.and.arrow.down.right"},
    {.id = StandardCommandIds::arrangeInFront, .title = "帶到最前"},
    {.id = StandardCommandIds::terminate, .title = "結束 Korvex", .key = key(cmd, "q")},
    {.id = StandardCommandIds::orderFrontCharacterPalette, .title = "特殊字元…", .image = "character.cursor.ibeam"},
};

} // namespace

void StandardCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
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
    addWindow(StandardCommandIds::performClose, [](QWidget* window) { window->close(); });
    addWindow(StandardCommandIds::performMiniaturize, [](QWidget* window) { window->showMinimized(); });
    addWindow(StandardCommandIds::performZoom, zoom);
    addWindow(StandardCommandIds::arrangeInFront, arrangeInFront);

    registry.add(QString::fromLatin1(StandardCommandIds::terminate), CommandReceiver::delegate, [](const CommandContext&) { terminate(); });
}
