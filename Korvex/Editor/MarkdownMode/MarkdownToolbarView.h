#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;

// The strip of twelve icon buttons above a Markdown document: two that open the
// preview beside the text or instead of it, and ten formatting commands. It only
// reports the pressed button's action name through onAction; the editor's
// Markdown mode places it and carries the actions out. The buttons follow the
// small-toolbar setting ("SmallToolbar") at every layout and take the text colour
// of the palette in force. Scrolls sideways when the window is narrower than the
// strip.
class MarkdownToolbarView : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString action;  // the action name, also the button's object name
        QString tooltip; // the Traditional Chinese tool tip (its translation key)
        QString icon;    // the icon's name in the icon set
        bool accent = false;
    };
    static const QList<Item>& items();

    explicit MarkdownToolbarView(QWidget* parent = nullptr);

    std::function<void(const QString& action)> onAction;

    // Sizes the buttons for the current small-toolbar setting (28 or 24 points,
    // icons 18 or 15, spacing 2 or 1) when it changed, and lays out the strip.
    void layoutStrip();
    // Every button has an image (true for a strip without buttons).
    bool allButtonsHaveImages() const;
    // A button of the strip is named "previewSplit".
    bool hasPreviewButton() const;
    QList<QToolButton*> buttons() const { return m_buttons; }
    // The setting the buttons were last sized for; none before the first layout.
    std::optional<bool> lastSmallState() const { return m_lastSmallState; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buttonPressed(QToolButton* button);
    // The icons in the strip's text colour (accented ones in the accent colour).
    void tintIcons();

    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_stack = nullptr;
    QHBoxLayout* m_stackLayout = nullptr;
    QList<QToolButton*> m_buttons;
    std::optional<bool> m_lastSmallState;
};
