#include "HoverPanelController.h"

#include "PanelPlacement.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/DialogPresentation.h>

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

HoverPanelController::HoverPanelController(QWidget* parentWindow)
{
    // A tooltip window, as such notes are on this desktop: no frame or title,
    // never the active window, above the editor it belongs to.
    m_window = new QWidget(parentWindow, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAutoFillBackground(true);
    m_window->setBackgroundRole(QPalette::ToolTipBase);
    m_window->setWindowTitle(Localization::string(QStringLiteral("懸停資訊")));
    m_window->resize(480, 160);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_textView = new QPlainTextEdit(m_window);
    m_textView->setReadOnly(true);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_textView->setFocusPolicy(Qt::ClickFocus);
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->document()->setDocumentMargin(8);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Normal);
    font.setPointSizeF(11.5 * 72.0 / 96.0);
    m_textView->setFont(font);
    layout->addWidget(m_textView);
}

HoverPanelController::~HoverPanelController()
{
    delete m_window.data();
}

void HoverPanelController::show(const LSPHover& hover, const QRectF& rect, QWidget* view)
{
    if (!m_window)
        return;
    const QString text = PanelPlacement::hoverDisplayText(hover.text);
    m_textView->setPlainText(text);
    const qreal height = PanelPlacement::hoverHeight(text);
    const QRectF anchor = PanelPlacement::toScreen(view, rect);
    const QRectF frame = PanelPlacement::hoverFrame(anchor, PanelPlacement::availableArea(view, anchor), height);
    m_window->setGeometry(frame.toRect());
    Platform::keepInFront(m_window, view);
    m_window->show();
    m_window->raise();
}

void HoverPanelController::hide()
{
    if (m_window)
        m_window->hide();
}
