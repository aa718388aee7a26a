/*
 * Keeps the full text apart from the shown one and derives the shown text from it anew whenever
 * the text, the label's size or its font changes.
 */
#include "ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace Platform {

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setToolTip(QString());
    // The label may be made narrower than its text; the text shortens instead.
    setMinimumWidth(0);
    // Ignored makes a layout disregard the width hint, which follows the text currently shown and
    // could otherwise hold the label at that width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::setFullText(const QString& text)
{
    m_fullText = text;
    elide();
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidingLabel::elide()
{
    const int room = contentsRect().width();
    QLabel::setText(fontMetrics().elidedText(m_fullText, m_mode, std::max(0, room)));
}

} // namespace Platform
