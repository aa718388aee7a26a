#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace Platform {

// Undo history in the manner of a desktop undo manager: actions are registered in
// groups; undo performs a group's actions in reverse order while its registrations
// fill the redo stack, and redo the other way round. A registration outside any
// open group becomes a group of its own. Typing coalescing: a registration made with
// a coalescing kind joins the previous group when that group had the same kind and
// nothing broke coalescing since (breakCoalescing(), undo, redo, another group).
//
// Groups nest; only the outermost endUndoGrouping() closes the group, and an empty
// group is dropped. undo() or redo() with a group still open closes it first; undo
// or redo called from inside an action is ignored. A registration made while
// neither undoing nor redoing clears the redo stack.
class UndoManager {
public:
    using Action = std::function<void()>;

    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void registerUndo(Action action);
    void registerCoalescingUndo(const QString& kind, Action action);
    void breakCoalescing();

    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_openLevel; }

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // 0 means unlimited; lowering it drops the oldest groups at once.
    void setLevelsOfUndo(int levels);
    int levelsOfUndo() const { return m_levels; }

    // Counted: registration resumes after as many enables as disables.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // Clears both stacks and, as the desktop manager does, re-enables registration.
    void removeAllActions();

    // Names the state the history has brought the text to, so that an owner can
    // tell when undo or redo leads back to a state it remembered (the saved
    // text). Every new or grown step makes a new state; undo and redo return to
    // earlier ones; clearing the history keeps the current state. While undo or
    // redo performs, this is already the state it leads to.
    quint64 stateIdentifier() const;

    int undoCount() const { return int(m_undoStack.size()); }
    int redoCount() const { return int(m_redoStack.size()); }

    // Called after every change of the stacks (registration, undo, redo, removal).
    std::function<void()> onChange;

private:
    struct Group {
        std::vector<Action> actions;
        QString name;
        QString coalescingKind;
        quint64 state = 0;  // the state this group's effect leads to
    };
    void addAction(Action action, const QString& kind);
    void closeOpenGroups();
    void perform(std::vector<Group>& stack, bool& flag);
    void trim();
    void notify();

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    Group m_open;
    int m_openLevel = 0;
    int m_levels = 0;
    int m_disabled = 0;
    bool m_undoing = false;
    bool m_redoing = false;
    bool m_coalescingBroken = true;
    quint64 m_lastState = 0;
    quint64 m_bottomState = 0;             // the state below the oldest undo step
    quint64 m_performedState = 0;          // the state of the step undo or redo performs
    std::optional<quint64> m_targetState;  // where the running undo or redo leads
};

} // namespace Platform
