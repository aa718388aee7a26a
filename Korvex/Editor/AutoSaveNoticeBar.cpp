/*
 * Lays out a warning icon, a one-line label and a close button over a tinted strip. The full text
 * is kept in m_text, while the label holds only a shortened copy, derived again when the text is
 * set or the label is resized.
 */
#include "AutoSaveNoticeBar.h"

#include "SystemColors.h"

#include <Korvex/Appearance/Localization.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

AutoSaveNoticeBar::AutoSaveNoticeBar(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("AutoSaveNoticeBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 2, 6, 3);
    layout->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    layout->addWidget(icon);
    // Plain text keeps characters such as < in the message from being read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(0);
    // With Ignored the text's own width makes no demand on the layout; otherwise a long message
    // could widen the bar instead of being cut.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->installEventFilter(this);
    layout->addWidget(m_label, 1);
    m_close->setText(Localization::string(QStringLiteral("關閉")));
    m_close->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    m_close->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_close);
    // Hidden, the bar gives its room back to the text (the editor area's layout follows).
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
}

void AutoSaveNoticeBar::setText(const QString& text)
{
    m_text = text;
    setToolTip(text);
    fitText();
}

QString AutoSaveNoticeBar::text() const
{
    return m_text;
}

bool AutoSaveNoticeBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        fitText();
    return QWidget::eventFilter(watched, event);
}

void AutoSaveNoticeBar::fitText()
{
    // Cutting from m_text rather than from the label's text lets words return when the bar grows
    // wider.
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(m_label->width(), 0)));
}

void AutoSaveNoticeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor tint = SystemColors::orange();
    tint.setAlphaF(0.18);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The tint is translucent, so it has to go over the window colour filled just before.
    painter.fillRect(rect(), tint);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}
