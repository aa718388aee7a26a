#include "CommandRouter.h"

#include "AppDelegate.h"
#include "CompareCommands.h"
#include "DocumentWindow.h"

#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorMenuValidation.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>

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
    const bool outermost = EditorCommands::actsOnWindow(selector);
    if (EditorViewController* editor = editorOf(focusedWidget(), outermost))
        return editor;
    if (auto* window = qobject_cast<DocumentWindow*>(keyWindow()))
        return &window->editor();
    return nullptr;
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

CommandContext windowContext(const QString& selector, QObject* sender, EditorViewController& windowEditor)
{
    CommandContext context = CommandRouter::context(selector, sender);
    context.editor = EditorCommands::actsOnWindow(selector) ? &windowEditor : windowEditor.panes().focusedEditor();
    return context;
}

} // namespace

bool CommandRouter::send(const QString& selector, QObject* sender, EditorViewController& windowEditor)
{
    return !selector.isEmpty() && CommandRegistry::shared().perform(windowContext(selector, sender, windowEditor));
}

CommandState CommandRouter::state(const QString& selector, EditorViewController& windowEditor)
{
    return CommandRegistry::shared().state(windowContext(selector, nullptr, windowEditor));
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
    // A switch nobody registered yet still shows the editor's setting.
    if (!CommandRegistry::shared().route(context) && context.editor)
        state.checked = EditorMenuValidation::checkMark(*context.editor, context.selector);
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
