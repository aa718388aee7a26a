#pragma once

#include <QObject>

class QWidget;

// Keeps a top-level window maximised or full screen when Qt replaces its native
// window. Qt does that while the window is shown, e.g. when a child first needs
// the window composed through OpenGL (the Markdown preview's web view): the new
// native window is mapped at the old one's size but without its state, so the
// window manager takes it for a plain window and the user's first Maximise seems
// to do nothing. The keeper remembers the state the window had and asks it of
// each new native window again. Main thread only.
class WindowStateKeeper : public QObject {
    Q_OBJECT
public:
    // Watches `window` (a top-level widget); the keeper lives as its child.
    static WindowStateKeeper* install(QWidget& window);

    // The states a new native window is asked for, from those its widget had
    // before the replacement: only the window manager's (maximised, full screen)
    // are worth restoring; a minimised window comes back as it was shown.
    static Qt::WindowStates statesToRestore(Qt::WindowStates kept);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowStateKeeper(QWidget& window);
    void restore();

    QWidget& m_window;
    Qt::WindowStates m_kept;
};
