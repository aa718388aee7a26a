#pragma once

#include <QPointer>
#include <QWidget>

class EditorViewController;

// The root view of an editor window. It tells its controller when it is resized
// and first shown, and hands files dropped on the window (outside the text view)
// to the application's open path.
class EditorRootView : public QWidget {
    Q_OBJECT
public:
    explicit EditorRootView(EditorViewController* editor, QWidget* parent = nullptr);

    QPointer<EditorViewController> editor;

    // The height of the view: frames of the editor area are computed with the
    // origin at the bottom left and converted here.
    QRect frameFromBottomLeft(const QRectF& frame) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_appeared = false;
};
