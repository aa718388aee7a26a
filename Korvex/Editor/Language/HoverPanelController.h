#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QObject>
#include <QPointer>
#include <QRectF>

class QPlainTextEdit;
class QWidget;

// A floating, read-only text beside the caret (hover information, signature
// help). Showing it never takes the keyboard from the editor; the user may
// click into it to select text. Its height follows the text within 70 … 300
// points, the rest scrolls.
class HoverPanelController : public QObject {
    Q_OBJECT
public:
    explicit HoverPanelController(QWidget* parentWindow = nullptr);
    ~HoverPanelController() override;

    // `rect` is in `view`'s coordinates.
    void show(const LSPHover& hover, const QRectF& rect, QWidget* view);
    void hide();

    QWidget* window() const { return m_window; }
    QPlainTextEdit* textView() const { return m_textView; }

private:
    QPointer<QWidget> m_window;
    QPlainTextEdit* m_textView = nullptr;
};
