#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

class EditorViewController;
class ToolbarCommandHost;

// A borderless icon button of the flat toolbar. It never takes the keyboard
// focus, shows a light rounded background while the pointer is over it (only when
// enabled), and draws its icon-set image in the label colour, or the tertiary
// label colour while disabled, at the screen's pixel ratio. A click sends
// `action()` for its editor's window through its toolbar's command host.
class FlatToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlatToolbarButton(QWidget* parent = nullptr);

    // The command, the editor it is sent for and the host that runs it (no
    // editor or host: the click does nothing).
    void setAction(const QString& selector, EditorViewController* target, ToolbarCommandHost* host);
    QString action() const { return m_action; }
    EditorViewController* target() const;
    ToolbarCommandHost* host() const { return m_host; }

    // The image: an icon-set name drawn `pointSize` square; an empty name shows none.
    void setImage(const QString& iconName, int pointSize);
    QString imageName() const { return m_imageName; }
    int imageSize() const { return m_imageSize; }
    bool hasImage() const;

    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap tintedImage(const QColor& tint);

    QString m_action;
    QPointer<EditorViewController> m_target;
    ToolbarCommandHost* m_host = nullptr;
    QString m_imageName;
    int m_imageSize = 0;
    bool m_hovering = false;
    QPixmap m_cache;
    QString m_cacheKey;
};
