#include "CommandRouter.h"

#include "AppDelegate.h"
#include "CompareCommands.h"
#include "DocumentWindow.h"
#include "MacroManager.h"

#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Toolbar/ToolbarCommandHost.h>
#include <Korvex/Toolbar/ToolbarEnabling.h>
#include <Korvex/Toolbar/ToolbarItemState.h>

#include <QAction>
#include <QIcon>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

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

const char* const delegateProperty = "delegate";

std::function<void(QAction*)>& sentItemObserver()
{
    static std::function<void(QAction*)> observer;
    return observer;
}

AppDelegate* delegateOf(const QAction* item)
{
    return qobject_cast<AppDelegate*>(item->property(delegateProperty).value<QPointer<QObject>>().data());
}

// The window's own editor of a widget: the outermost editor view around it (a
// pane's view stands inside its window's).
EditorViewController* windowEditorOf(QWidget* widget)
{
    EditorViewController* found = nullptr;
    for (QWidget* each = widget; each; each = each->parentWidget()) {
        if (auto* root = qobject_cast<EditorRootView*>(each); root && root->editor)
            found = root->editor;
        if (each->isWindow())
            break;
    }
    return found;
}

class RouterToolbarHost final : public ToolbarCommandHost {
public:
    bool send(const QString& id, QObject* sender, EditorViewController& editor) override
    {
        return CommandRouter::send(id, sender, editor);
    }
    CommandState state(const QString& id, EditorViewController& editor) override
    {
        return CommandRouter::state(id, editor);
    }
    int recordedMacroSteps() const override { return int(MacroManager::shared().steps.size()); }
};

RouterToolbarHost& routerHost()
{
    static RouterToolbarHost host;
    return host;
}

// Whether the command's toolbar enabling rule holds for the editor it would reach. Only
// commands the editor answers follow it, and the standard editing commands while
// the editor's text view has the focus (in another field they act on that field):
// the compare window answers by its own rules, and the delegate's commands stay
// offered and explain themselves (compare with an untitled tab says why not).
bool ruleHolds(const CommandContext& context)
{
    const CommandRegistry& registry = CommandRegistry::shared();
    const CommandDescription* description = registry.description(context.selector);
    if (!description || description->enabling == CommandEnabling::always || !context.editor)
        return true;
    const Command* routed = registry.route(context);
    if (!routed)
        return true;
    if (routed->receiver == CommandReceiver::focusedWidget) {
        if (context.focusWidget != static_cast<QWidget*>(context.editor->editorTextView()))
            return true;
    } else if (routed->receiver != CommandReceiver::editor) {
        return true;
    }
    ToolbarEditorFacts facts = ToolbarItemState::facts(*context.editor, routerHost());
    // The tab strip belongs to the window's editor, also when a pane's has the command.
    if (!facts.tabsModified) {
        if (EditorViewController* window = windowEditorOf(context.editor->isViewLoaded() ? context.editor->view() : nullptr);
            window && window != context.editor)
            facts.tabsModified = ToolbarItemState::facts(*window, routerHost()).tabsModified;
    }
    return ToolbarEnabling::isEnabled(description->enabling, facts);
}

CommandState routedState(const CommandContext& context)
{
    CommandState state = CommandRegistry::shared().state(context);
    if (state.enabled && !ruleHolds(context))
        state.enabled = false;
    return state;
}

bool performOnToolbar(const CommandContext& context)
{
    return ruleHolds(context) && CommandRegistry::shared().perform(context);
}

CommandContext itemContext(QAction* item)
{
    CommandContext context = CommandRouter::context(CommandRouter::selectorOf(item), item);
    // An item made for a delegate reaches that one, and none once it is gone.
    if (item->property(delegateProperty).isValid())
        context.delegate = delegateOf(item);
    return context;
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
    if (EditorViewController* window = windowEditorOf(focusedWidget()))
        return receivingEditor(selector, *window);
    if (auto* window = qobject_cast<DocumentWindow*>(keyWindow()))
        return receivingEditor(selector, window->editor());
    return nullptr;
}

EditorViewController* CommandRouter::receivingEditor(const QString& selector, EditorViewController& windowEditor)
{
    return CommandRegistry::shared().actsOnWindow(selector) ? &windowEditor : windowEditor.panes().focusedEditor();
}

CommandContext CommandRouter::context(const QString& selector, QObject* sender, AppDelegate* delegate)
{
    CommandContext context;
    context.selector = selector;
    context.sender = sender;
    context.delegate = delegate ? delegate : AppDelegate::shared();
    context.keyWindow = keyWindow();
    context.focusWidget = focusedWidget();
    context.compare = CompareCommands::viewIn(context.keyWindow);
    context.editor = targetEditor(selector);
    return context;
}

bool CommandRouter::send(QAction* item)
{
    if (selectorOf(item).isEmpty())
        return false;
    const QPointer<QAction> sent(item);
    const bool performed = CommandRegistry::shared().perform(itemContext(item));
    if (performed && sent && sentItemObserver())
        sentItemObserver()(item);
    return performed;
}

void CommandRouter::setSentItemObserver(std::function<void(QAction* item)> observer)
{
    sentItemObserver() = std::move(observer);
}

bool CommandRouter::send(const QString& selector, QObject* sender)
{
    return !selector.isEmpty() && CommandRegistry::shared().perform(context(selector, sender));
}

namespace {

// A toolbar's command acts in the toolbar's window, whichever window is key: on
// its focused pane's editor and text view (the standard editing commands too), or
// on the window's editor for the window's own commands.
CommandContext windowContext(const QString& selector, QObject* sender, EditorViewController& windowEditor)
{
    CommandContext context = CommandRouter::context(selector, sender);
    EditorViewController* pane = windowEditor.panes().focusedEditor();
    context.editor = CommandRouter::receivingEditor(selector, windowEditor);
    context.focusWidget = pane->editorTextView();
    context.keyWindow = windowEditor.isViewLoaded() ? windowEditor.view()->window() : nullptr;
    context.compare = nullptr;
    return context;
}

} // namespace

bool CommandRouter::send(const QString& selector, QObject* sender, EditorViewController& windowEditor)
{
    return !selector.isEmpty() && performOnToolbar(windowContext(selector, sender, windowEditor));
}

CommandState CommandRouter::state(const QString& selector, EditorViewController& windowEditor)
{
    return routedState(windowContext(selector, nullptr, windowEditor));
}

ToolbarCommandHost& CommandRouter::toolbarHost()
{
    return routerHost();
}

CommandState CommandRouter::state(const QString& selector)
{
    return CommandRegistry::shared().state(context(selector));
}

bool CommandRouter::validate(QAction* item)
{
    if (selectorOf(item).isEmpty())
        return item->isEnabled();
    const CommandContext context = itemContext(item);
    CommandState state = CommandRegistry::shared().state(context);
    if (state.checked) {
        item->setCheckable(true);
        item->setChecked(*state.checked);
        // The desktop style draws a switch's icon in place of its check mark, and a
        // checked icon differs from an unchecked one by a faint frame: the mark
        // must read at a glance.
        if (!item->icon().isNull())
            item->setIcon(QIcon());
    }
    return state.enabled;
}
