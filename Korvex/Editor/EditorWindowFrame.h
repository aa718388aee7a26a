#pragma once

#include <QObject>

class EditorViewController;
class QKeyEvent;
class QWidget;

// What a window's editor does for the top-level window it fills: the window's
// title follows the shown document, the toolbar and tab strip take their room
// above the features' bars, the text takes the keyboard focus when the window is
// first shown or activated and whenever the editor asks for it, keys that no
// focused view took are typed into the text, and the window's first showing is
// announced (EditorEvents::appeared) once its first tab and its session are in
// place. A window's feature, installed before the others so that it hears
// first; a pane's editor carries none, and its window's frame does these for it.
// A child of its editor.
class EditorWindowFrame : public QObject {
    Q_OBJECT
public:
    explicit EditorWindowFrame(EditorViewController& editor);

    // A key press the window's focused view did not take: without Ctrl, Alt or
    // Meta it is typed into the text view (true: consumed); otherwise it is left alone.
    bool handleUnfocusedKeyDown(QKeyEvent* event);

private:
    QWidget* window() const;
    // Whether the focused widget is one that types: a text view, a text field or
    // what a feature says types (the editable Markdown page). Keys there are left alone.
    bool takesTypedText(const QWidget* focused) const;
    void focusTextIfNeeded();
    void writeTitle();
    void appear();

    EditorViewController& m_editor;
};
