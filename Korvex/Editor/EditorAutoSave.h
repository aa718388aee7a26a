#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class EditorViewController;
class QTimer;

// Autosave of one editor window: every few seconds the modified documents with a
// file are written in place ("AutoSaveInterval" seconds; 0 or less: off) and
// untitled texts are copied to the recovery folder (every 30 seconds while writes
// in place are off). Starts when the window first shows, follows the preferences,
// stops when the window closes; a child of its editor, which it reaches through
// the editor's events.
class EditorAutoSave : public QObject {
    Q_OBJECT
public:
    explicit EditorAutoSave(EditorViewController& editor);

    // Seconds between passes; none when autosave in place is off.
    static std::optional<int> interval();
    static constexpr int recoveryCopyInterval = 30;

    // One pass now.
    void tick();
    // The running timer; none before the window showed and after it closed.
    QTimer* timer() const { return m_timer; }

private:
    void startIfNeeded();
    void stop();

    EditorViewController& m_editor;
    QPointer<QTimer> m_timer;
};
