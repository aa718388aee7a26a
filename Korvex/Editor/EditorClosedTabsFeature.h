#pragma once

#include "ClosedTabSnapshot.h"

#include <QList>
#include <QObject>

#include <optional>

class Document;
class EditorViewController;

// The tabs a window closed, newest last, so that "reopen closed tab" brings them
// back: a snapshot of each closed tab worth keeping (a file, or a text) is taken
// when the editor's events say a document left the window, and all of them go
// when it says the window is closing. A child of its editor.
class EditorClosedTabsFeature : public QObject {
    Q_OBJECT
public:
    explicit EditorClosedTabsFeature(EditorViewController& editor);

    static constexpr int maxStack = 10;

    // Brings back the newest closed tab at the end of the strip (or selects the
    // file's open tab); beeps when there is nothing to bring back.
    void reopen();
    // Keeps a snapshot of a document, the oldest dropped beyond maxStack.
    void remember(const Document& document);
    // The newest snapshot, removed from the stack; none when it is empty.
    std::optional<ClosedTabSnapshot> pop();
    void clear() { m_stack.clear(); }
    // Oldest first.
    const QList<ClosedTabSnapshot>& stack() const { return m_stack; }

private:
    EditorViewController& m_editor;
    QList<ClosedTabSnapshot> m_stack;
};
