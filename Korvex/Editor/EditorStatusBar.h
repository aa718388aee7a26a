#pragma once

#include <QObject>
#include <QPointer>

class EditorViewController;
class StatusBarTextView;

// The window's status line, in the bottom bar of its editor's chrome: the caret,
// selection and folds of the pane the user works in with what the features add
// to it, and the document's encoding, line ending and language at the right; or,
// while a feature overrides the whole line, that text alone. Every reason to
// redraw (the chrome's statusStale, of the window's editor or of a pane's) marks
// the line stale, and it is composed once per turn of the event loop. Shown or
// hidden by the "ShowStatusBar" setting. A window's feature; a child of its editor.
class EditorStatusBar : public QObject {
    Q_OBJECT
public:
    explicit EditorStatusBar(EditorViewController& editor);
    ~EditorStatusBar() override;

    // None before the editor's view is built.
    StatusBarTextView* view() const;
    bool isShown() const { return m_shown; }
    // Shows or hides the line and lays the editor out again; the caller stores the setting.
    void setShown(bool shown);

private:
    void build(QWidget* root);
    void compose();

    EditorViewController& m_editor;
    QPointer<StatusBarTextView> m_view;
    bool m_shown = true;
};
