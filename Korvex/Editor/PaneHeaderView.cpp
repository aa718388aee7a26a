#include "PaneHeaderView.h"

#include "SystemColors.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

QIcon symbol(const char* themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName), QApplication::style()->standardIcon(fallback));
}

QString colored(const QColor& color)
{
    return QStringLiteral("color: rgba(%1, %2, %3, %4);")
        .arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace

PaneHeaderView::PaneHeaderView(QWidget* parent)
    : QWidget(parent), m_fileButton(new QToolButton(this)), m_titleLabel(new QLabel(this)),
      m_closeButton(new QToolButton(this))
{
    const QString choose = Localization::string(QStringLiteral("選擇檔案"));
    m_fileButton->setAutoRaise(true);
    m_fileButton->setToolTip(choose);
    m_fileButton->setAccessibleName(choose);
    m_fileButton->setIcon(symbol("text-x-generic", QStyle::SP_FileIcon));
    connect(m_fileButton, &QToolButton::clicked, this, [this] {
        if (onFile)
            onFile();
    });
    QFont font = m_titleLabel->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    m_titleLabel->setFont(font);
    m_titleLabel->setTextFormat(Qt::PlainText);
    const QString close = Localization::string(QStringLiteral("關閉分割窗格"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(close);
    m_closeButton->setAccessibleName(close);
    m_closeButton->setIcon(symbol("window-close", QStyle::SP_TitleBarCloseButton));
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    setDocument(nullptr);
}

void PaneHeaderView::setShowsCloseButton(bool shows)
{
    m_showsCloseButton = shows;
    m_closeButton->setVisible(shows);
    layoutControls();
}

void PaneHeaderView::setDocument(std::shared_ptr<Document> document)
{
    m_document = std::move(document);
    if (m_document) {
        m_titleLabel->setText(m_document->shownName()
                              + (m_document->isModified ? QStringLiteral("  \u25CF") : QString()));
        m_titleLabel->setStyleSheet(colored(SystemColors::secondaryLabel()));
        m_fileButton->setIcon(symbol("text-x-generic", QStyle::SP_FileIcon));
    } else {
        m_titleLabel->setText(Localization::string(QStringLiteral("選擇檔案")));
        m_titleLabel->setStyleSheet(colored(SystemColors::tertiaryLabel()));
        m_fileButton->setIcon(symbol("folder", QStyle::SP_DirIcon));
    }
    layoutControls();
    update();
}

void PaneHeaderView::layoutControls()
{
    // In top-down coordinates; the header is symmetric about its middle line.
    const int h = QWidget::height();
    const int w = width();
    m_fileButton->setGeometry(6, (h - 20) / 2, 20, 20);
    m_closeButton->setGeometry(std::max(w - 28, 6), (h - 20) / 2, 20, 20);
    const int titleX = m_fileButton->geometry().right() + 1 + 4;
    const int titleEnd = m_showsCloseButton ? m_closeButton->x() - 4 : w - 8;
    m_titleLabel->setGeometry(titleX, (h - 15) / 2, std::max(titleEnd - titleX, 20), 15);
    const QString full = m_titleLabel->text();
    m_titleLabel->setToolTip(full);
}

void PaneHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, QWidget::height() - 1, width(), 1), palette().color(QPalette::Mid));
}

void PaneHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}
