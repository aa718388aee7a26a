#pragma once

#include <Korvex/Documents/SessionState.h>

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

class Document;
class EditorViewController;

// One editor window's part of the saved session: its tabs, panes, split, folds
// and sidebar, captured at every session save and applied once to a fresh window
// at launch. Files are read again from disk; a file that cannot be read keeps
// its tab, empty and unloaded, and is never written in place (nor autosaved)
// until a read succeeds. Owned by the window's controller; main thread only.
class EditorWindowSession {
public:
    // Untitled texts up to this many UTF-8 bytes are kept inside the session.
    static constexpr qsizetype inlineTextLimit = 262144;

    explicit EditorWindowSession(EditorViewController& editor);

    // The window's tabs and view state; an untitled text above the inline limit
    // goes to a sidecar file (written here) instead.
    SessionState::WindowState capture() const;
    // Replaces the window's tabs and view state with a saved window's.
    void apply(const SessionState::WindowState& state);
    // A saved window is being put back into the views.
    bool isRestoring() const { return m_restoring; }

    bool isUnloaded(const Document& document) const;
    // The document's file was read (or written) after all.
    void markLoaded(const Document& document);

    // The split and the folds come back once the window is shown: what apply()
    // left for then.
    bool restoresSplit() const { return m_restoreSplit; }
    const QList<Platform::TextRange>& pendingFoldRanges() const { return m_restoreFolds; }
    void scheduleRestoreSplitAndFolds();
    void restoreSplitAndFolds();

private:
    void tellAboutUnreadableFiles(const QStringList& names);

    EditorViewController& m_editor;
    bool m_restoring = false;
    bool m_restoreSplit = false;
    QList<Platform::TextRange> m_restoreFolds;
    QSet<QUuid> m_unloaded;
};
