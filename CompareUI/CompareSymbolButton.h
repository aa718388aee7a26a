#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

// A borderless button that shows one compare symbol (CompareSymbol) in one
// colour, centred and scaled down to fit, and takes no keyboard focus. Pressed,
// it dims the symbol for the moment of the press; disabled, it shows it faded.
class CompareSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CompareSymbolButton(const QString& symbol = {}, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // Whether the symbol's image was found; without it the button is blank.
    bool hasImage() const;

    const QColor& tint() const { return m_tint; }
    void setTint(const QColor& tint);

    QSize sizeHint() const override { return QSize(24, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the symbol; subclasses paint their own background first.
    void paintSymbol(QPainter& painter);

private:
    QString m_symbol;
    QColor m_tint = QColor(0x6b, 0x6b, 0x6b);
    // The last image drawn and what it was drawn for; redrawn only when the
    // symbol, tint, size or screen changes.
    QPixmap m_image;
    QString m_imageKey;
};
