#include "UndoManager.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace Platform {

void UndoManager::registerUndo(Action action)
{
    addAction(std::move(action), {});
}

void UndoManager::registerCoalescingUndo(const QString& kind, Action action)
{
    addAction(std::move(action), kind);
}

void UndoManager::breakCoalescing()
{
    m_coalescingBroken = true;
}

void UndoManager::addAction(Action action, const QString& kind)
{
    if (m_disabled > 0 || !action)
        return;
    // A fresh change makes the redo history meaningless; changes made while
    // undoing or redoing are that history.
    if (!m_undoing && !m_redoing && !m_redoStack.empty())
        m_redoStack.clear();

    if (m_openLevel > 0) {
        m_open.actions.push_back(std::move(action));
        notify();
        return;
    }
    const bool joins = !kind.isEmpty() && !m_coalescingBroken && !m_undoStack.empty()
        && m_undoStack.back().coalescingKind == kind;
    if (joins) {
        m_undoStack.back().actions.push_back(std::move(action));
        // The step now leads somewhere else.
        m_undoStack.back().state = ++m_lastState;
    } else {
        Group group;
        group.actions.push_back(std::move(action));
        group.coalescingKind = kind;
        group.state = ++m_lastState;
        m_undoStack.push_back(std::move(group));
        trim();
    }
    m_coalescingBroken = kind.isEmpty();
    notify();
}

void UndoManager::setActionName(const QString& name)
{
    if (m_openLevel > 0)
        m_open.name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
}

QString UndoManager::undoActionName() const
{
    if (m_openLevel > 0 && !m_open.actions.empty())
        return m_open.name;
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

void UndoManager::beginUndoGrouping()
{
    if (m_openLevel == 0)
        m_open = Group{};
    ++m_openLevel;
    m_coalescingBroken = true;
}

void UndoManager::endUndoGrouping()
{
    if (m_openLevel == 0) {
        qWarning("UndoManager: endUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    if (--m_openLevel > 0)
        return;
    m_coalescingBroken = true;
    Group group = std::move(m_open);
    m_open = Group{};
    if (group.actions.empty())
        return;
    // A group closed while undoing is what redo will perform, and vice versa;
    // either leads to the state of the step being performed.
    group.state = m_undoing || m_redoing ? m_performedState : ++m_lastState;
    (m_undoing ? m_redoStack : m_undoStack).push_back(std::move(group));
    trim();
    notify();
}

bool UndoManager::canUndo() const
{
    return !m_undoStack.empty() || (m_openLevel > 0 && !m_open.actions.empty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::closeOpenGroups()
{
    if (m_openLevel == 0)
        return;
    m_openLevel = 1;
    endUndoGrouping();
}

void UndoManager::undo()
{
    perform(m_undoStack, m_undoing);
}

void UndoManager::redo()
{
    perform(m_redoStack, m_redoing);
}

// Performs the top group of `stack` in reverse order. Its actions register their
// opposites, which land as one group on the other stack.
void UndoManager::perform(std::vector<Group>& stack, bool& flag)
{
    if (m_undoing || m_redoing)
        return;
    closeOpenGroups();
    m_coalescingBroken = true;
    if (stack.empty())
        return;
    Group group = std::move(stack.back());
    stack.pop_back();

    // Undo leads to the state below the step, redo to the step's own.
    m_performedState = group.state;
    m_targetState = &flag == &m_undoing ? (m_undoStack.empty() ? m_bottomState : m_undoStack.back().state) : group.state;
    flag = true;
    beginUndoGrouping();
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        (*it)();
    if (m_open.name.isEmpty())
        m_open.name = group.name;
    closeOpenGroups();
    flag = false;
    m_targetState.reset();
    m_coalescingBroken = true;
    notify();
}

quint64 UndoManager::stateIdentifier() const
{
    if (m_targetState)
        return *m_targetState;
    if (m_openLevel > 0 && !m_open.actions.empty())
        return std::numeric_limits<quint64>::max();  // unfinished: no state anyone remembered
    return m_undoStack.empty() ? m_bottomState : m_undoStack.back().state;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    levels = std::max(0, levels);
    if (levels == m_levels)
        return;
    m_levels = levels;
    const size_t before = m_undoStack.size() + m_redoStack.size();
    trim();
    if (m_undoStack.size() + m_redoStack.size() != before)
        notify();
}

void UndoManager::trim()
{
    if (m_levels <= 0)
        return;
    for (std::vector<Group>* stack : {&m_undoStack, &m_redoStack}) {
        if (stack->size() <= size_t(m_levels))
            continue;
        // Undo can no longer go below the newest dropped step.
        if (stack == &m_undoStack)
            m_bottomState = (stack->end() - m_levels - 1)->state;
        stack->erase(stack->begin(), stack->end() - m_levels);
    }
}

void UndoManager::disableUndoRegistration()
{
    ++m_disabled;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disabled == 0) {
        qWarning("UndoManager: enableUndoRegistration without a matching disableUndoRegistration");
        return;
    }
    --m_disabled;
}

void UndoManager::removeAllActions()
{
    m_bottomState = stateIdentifier();
    m_undoStack.clear();
    m_redoStack.clear();
    m_open.actions.clear();
    m_open.name.clear();
    // Like the desktop manager, clearing also ends any disabled stretch.
    m_disabled = 0;
    m_coalescingBroken = true;
    notify();
}

void UndoManager::notify()
{
    if (onChange) {
        const auto callback = onChange;
        callback();
    }
}

} // namespace Platform
