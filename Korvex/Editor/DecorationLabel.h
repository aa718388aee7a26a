#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// A small text the editor text view paints beside or over its text (a line
// number, an inlay hint, a code-lens button). It is drawn by the view, takes no
// clicks of its own and never enters the text or its undo history.
struct DecorationLabel {
    QString text;
    QFont font;
    QColor textColor;
    QColor backgroundColor; // invalid: no background
    QRectF frame;           // view coordinates
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool hidden = true;

    // The room a label keeps between its frame and its text, both sides together.
    static constexpr qreal textPadding = 4;

    // The size a label needs for `text` in `font`, like a fitted text field.
    static QSizeF fittedSize(const QString& text, const QFont& font);
    // Where draw() puts the text; what does not fit in it is clipped.
    QRectF textRect() const;
    void draw(QPainter& painter) const;

    friend bool operator==(const DecorationLabel&, const DecorationLabel&) = default;
};
