#pragma once

#include <QtGlobal>

// Numbers the renders of one preview. Pages are built off the interface thread
// and may finish out of order: a page older than the one shown is dropped (in the
// editable preview a stale page would send stale text back), while a page newer
// than the shown one is shown even when a still newer render is under way, so
// the preview keeps up during continuous typing. Main thread only.
class MarkdownRenderSequence {
public:
    // A new render; its number.
    quint64 begin() { return ++m_latest; }
    // Whether the page of render `number` may be shown now; when it may, it
    // counts as shown.
    bool accept(quint64 number)
    {
        if (number <= m_shown || number > m_latest)
            return false;
        m_shown = number;
        return true;
    }
    // Whether no render was asked for after `number`.
    bool isLatest(quint64 number) const { return number == m_latest; }
    // After the pane went away the next page starts afresh, whatever its number.
    void reset() { m_shown = 0; }

    quint64 latest() const { return m_latest; }
    quint64 shown() const { return m_shown; }

private:
    quint64 m_latest = 0;
    quint64 m_shown = 0;
};
