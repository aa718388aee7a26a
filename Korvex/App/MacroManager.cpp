#include "MacroManager.h"

#include "CommandRouter.h"
#include "MainMenu.h"

#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Commands/MacroKeys.h>
#include <Korvex/Toolbar/FlatToolbarButton.h>

#include <Platform/Foundation/Geometry.h>
#include <Platform/Text/TextView.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Presses in menus, tool panels (the palette) and tool tips are not the user's
// editing: only document windows and dialogs count.
bool isRecordedWindow(const QObject* watched)
{
    if (!watched->isWindowType())
        return false;
    const Qt::WindowType type = static_cast<const QWindow*>(watched)->type();
    return type == Qt::Window || type == Qt::Dialog;
}


// A key that only types its characters: stored by them (or the space bar), with
// nothing but Shift held, and no control character among them.
bool typesPlainText(const MacroStep& step)
{
    if (step.kind.value_or(MacroStep::Kind::key) != MacroStep::Kind::key || step.characters.isEmpty())
        return false;
    if (step.keyCode != 0 && step.keyCode != MacroKeys::virtualKeyCode(Qt::Key_Space))
        return false;
    if (step.flags & (MacroKeys::controlFlag | MacroKeys::optionFlag | MacroKeys::commandFlag))
        return false;
    return std::ranges::none_of(step.characters, [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// The text view that takes the window's keys as one edit per run of typing, if any.
Platform::TextView* typingRunTarget(QWidget* window)
{
    if (QApplication::activePopupWidget() || QWidget::keyboardGrabber())
        return nullptr;
    auto* view = qobject_cast<Platform::TextView*>(window->focusWidget());
    return view && view->typesKeyRunsAsOne() ? view : nullptr;
}

QString displayedTitle(const QAction* item)
{
    return item->text().section(QLatin1Char('\t'), 0, 0);
}

void collectItems(const QList<QAction*>& items, QList<QAction*>& into)
{
    for (QAction* item : items) {
        into.append(item);
        if (QMenu* submenu = item->menu())
            collectItems(submenu->actions(), into);
    }
}

QList<QAction*> mainMenuItems()
{
    QList<QAction*> items;
    if (QMenuBar* bar = MainMenu::installed())
        collectItems(bar->actions(), items);
    return items;
}

// The widget a press in `window` lands on, if any.
QWidget* widgetUnder(const QWindow* window, QPointF position)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window)
            continue;
        QWidget* child = top->childAt(position.toPoint());
        return child ? child : top;
    }
    return nullptr;
}

// A press that opens a menu of the menu bar, or that starts, stops or plays a
// macro from the toolbar. The menu's command is a step of its own (and the macro
// commands are none); played back, such a press would only leave a menu open
// or start a recording.
bool leadsToACommand(const QWidget* pressed)
{
    for (const QWidget* widget = pressed; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QMenuBar*>(widget))
            return true;
        if (const auto* button = qobject_cast<const FlatToolbarButton*>(widget))
            return MacroManager::isMacroCommand(button->action());
        if (widget->isWindow())
            break;
    }
    return false;
}

} // namespace

MacroManager& MacroManager::shared()
{
    static MacroManager* manager = [] {
        auto* made = new MacroManager(MacroLibrary::shared(), qApp);
        made->loadLastMacro();
        return made;
    }();
    return *manager;
}

MacroManager::MacroManager(MacroLibrary& library, QObject* parent)
    : QObject(parent)
    , m_library(library)
{
}

MacroManager::~MacroManager()
{
    if (m_isRecording)
        CommandRouter::setSentItemObserver({});
}

void MacroManager::loadLastMacro()
{
    steps = m_library.loadLastMacro();
}

void MacroManager::saveLastMacro()
{
    m_library.saveLastMacro(steps);
}

void MacroManager::startRecording()
{
    if (m_isRecording)
        return;
    steps.clear();
    m_isRecording = true;
    qApp->installEventFilter(this);
    CommandRouter::setSentItemObserver([this](QAction* item) { recordMenuItem(item); });
    if (stateDidChange)
        stateDidChange();
}

void MacroManager::stopRecording()
{
    if (!m_isRecording)
        return;
    m_isRecording = false;
    qApp->removeEventFilter(this);
    CommandRouter::setSentItemObserver({});
    saveLastMacro();
    if (stateDidChange)
        stateDidChange();
}

bool MacroManager::isMacroCommand(const QString& selector)
{
    using namespace DelegateCommandIds;
    return selector == QLatin1String(toggleMacroRecording) || selector == QLatin1String(playMacro)
        || selector == QLatin1String(playSavedMacro) || selector == QLatin1String(saveMacro);
}

void MacroManager::recordMenuItem(QAction* item)
{
    if (!m_isRecording || m_isPlaying)
        return;
    const QString selector = CommandRouter::selectorOf(item);
    const QString title = displayedTitle(item);
    if (title.isEmpty() || isMacroCommand(selector))
        return;
    steps.push_back(MacroStep::menuStep(title, selector.isEmpty() ? std::nullopt : std::optional<QString>(selector)));
}

bool MacroManager::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop delivers input to the window first, then to the widget with the
    // focus or under the mouse: taking it at the window records each press once.
    if (!m_isRecording || m_isPlaying || !isRecordedWindow(watched))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Pressing a modifier alone types nothing; it shows in the flags of the key it goes with.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier) || MacroKeys::isModifierKey(key->key()))
            break;
        const QString text = key->text();
        steps.push_back(MacroStep::keyStep(MacroKeys::virtualKeyCode(key->key()), MacroKeys::flags(key->modifiers()), text, text));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            break;
        const auto* window = static_cast<QWindow*>(watched);
        if (leadsToACommand(widgetUnder(window, mouse->position())))
            break;
        const QRectF point = Platform::toBottomLeftOrigin(QRectF(mouse->position(), QSizeF()), window->height());
        steps.push_back(MacroStep::mouseStep(MacroKeys::flags(mouse->modifiers()), point.x(), point.y(),
                                             event->type() == QEvent::MouseButtonDblClick ? 2 : 1));
        break;
    }
    default:
        break;
    }
    return false;
}

bool MacroManager::play(const std::optional<std::vector<MacroStep>>& given, QWidget* window, QWidget* textView)
{
    if (m_isPlaying || !window) {
        QApplication::beep();
        return false;
    }
    // A copy: a played command may start a recording, which empties the last macro.
    const std::vector<MacroStep> list = given ? *given : steps;
    if (list.empty()) {
        QApplication::beep();
        return false;
    }
    m_isPlaying = true;
    const auto done = qScopeGuard([this] { m_isPlaying = false; });
    if (textView)
        textView->setFocus(Qt::OtherFocusReason);
    const QPointer<QWidget> target(window);
    for (std::size_t index = 0; index < list.size() && target;) {
        std::size_t runEnd = index;
        while (runEnd < list.size() && typesPlainText(list[runEnd]))
            ++runEnd;
        if (runEnd - index >= 2 && typingRunTarget(target)) {
            playTypingRun(std::span(list).subspan(index, runEnd - index), target);
            index = runEnd;
        } else {
            // Key by key, the whole run: a scan from each of its keys would be quadratic.
            for (const std::size_t end = std::max(runEnd, index + 1); index < end && target; ++index)
                playStep(list[index], target);
        }
    }
    return true;
}

void MacroManager::playTypingRun(std::span<const MacroStep> run, QWidget* window)
{
    // One key event carrying the run's characters, as key compression delivers
    // fast typing: the view makes one edit and its followers (colours, status,
    // scrolling) run once instead of once per character.
    QString characters;
    for (const MacroStep& step : run)
        characters += step.characters;
    const MacroStep& first = run.front();
    QKeyEvent press(QEvent::KeyPress, MacroKeys::qtKey(first.keyCode, first.flags, first.characters),
                    MacroKeys::modifiers(first.flags), characters, false, quint16(std::min<std::size_t>(run.size(), 0xFFFF)));
    QWindow* handle = window->windowHandle();
    QApplication::sendEvent(handle ? static_cast<QObject*>(handle) : window, &press);
}

void MacroManager::playStep(const MacroStep& step, QWidget* window)
{
    QWindow* handle = window->windowHandle();
    QObject* receiver = handle ? static_cast<QObject*>(handle) : window;
    switch (step.kind.value_or(MacroStep::Kind::key)) {
    case MacroStep::Kind::key: {
        const int key = MacroKeys::qtKey(step.keyCode, step.flags, step.characters);
        QKeyEvent press(QEvent::KeyPress, key, MacroKeys::modifiers(step.flags), step.characters);
        QApplication::sendEvent(receiver, &press);
        break;
    }
    case MacroStep::Kind::mouse: {
        if (!step.mouseX || !step.mouseY)
            break;
        const QPointF position = Platform::toTopLeftOrigin(QRectF(*step.mouseX, *step.mouseY, 0, 0), window->height()).topLeft();
        const QPointF global = window->mapToGlobal(position);
        const Qt::KeyboardModifiers modifiers = MacroKeys::modifiers(step.flags);
        // A recorded second click of a double click plays as one.
        const QEvent::Type pressType = step.clickCount.value_or(1) >= 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
        QMouseEvent press(pressType, position, position, global, Qt::LeftButton, Qt::LeftButton, modifiers,
                          Qt::MouseEventSynthesizedByApplication);
        QApplication::sendEvent(receiver, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, position, position, global, Qt::LeftButton, Qt::NoButton,
                            modifiers, Qt::MouseEventSynthesizedByApplication);
        QApplication::sendEvent(receiver, &release);
        break;
    }
    case MacroStep::Kind::menu:
        playMenuStep(step);
        break;
    }
}

QAction* MacroManager::findMenuItem(const QString& title, const QList<QAction*>& items)
{
    for (QAction* item : items) {
        if (!item->isSeparator() && displayedTitle(item) == title)
            return item;
        if (QMenu* submenu = item->menu()) {
            if (QAction* found = findMenuItem(title, submenu->actions()))
                return found;
        }
    }
    return nullptr;
}

void MacroManager::playMenuStep(const MacroStep& step)
{
    // By selector first: the displayed title changes with the interface language.
    // Among several items of one selector (a list such as the encodings) the
    // recorded title picks one; the same goes for a selector no menu item carries.
    if (step.actionName && !step.actionName->isEmpty()) {
        QList<QAction*> candidates;
        for (QAction* item : mainMenuItems()) {
            if (CommandRouter::selectorOf(item) == *step.actionName)
                candidates.append(item);
        }
        for (QAction* item : std::as_const(candidates)) {
            if (step.menuTitle && displayedTitle(item) == *step.menuTitle) {
                CommandRouter::send(item);
                return;
            }
        }
        if (candidates.size() == 1)
            CommandRouter::send(candidates.front());
        else if (candidates.isEmpty())
            CommandRouter::send(*step.actionName);
        return;
    }
    if (!step.menuTitle)
        return;
    QAction* item = findMenuItem(*step.menuTitle, mainMenuItems());
    if (!item || item->menu())
        return;
    if (!CommandRouter::selectorOf(item).isEmpty())
        CommandRouter::send(item);
    else if (item->isEnabled())
        item->trigger();
}
