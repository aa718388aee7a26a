#pragma once

#include <QPointer>
#include <QWidget>

class EditorViewController;

// The root view of an editor window; its layout is the editor area's
// (EditorAreaLayout). It tells its controller when it is first shown, and hands
// files dropped on the window (outside the text view) to the application's open
// path.
class EditorRootView : public QWidget {
    Q_OBJECT
public:
    explicit EditorRootView(EditorViewController* editor, QWidget* parent = nullptr);

    QPointer<EditorViewController> editor;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_appeared = false;
};
