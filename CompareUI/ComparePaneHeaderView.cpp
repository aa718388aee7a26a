#include "ComparePaneHeaderView.h"

#include "CompareChromeButton.h"
#include "CompareChromeFont.h"
#include "CompareSymbol.h"

#include <Platform/UI/ElidingLabel.h>

#include <QLabel>
#include <QPainter>

namespace {

constexpr int iconSide = 14;
constexpr int buttonSide = 22;
constexpr int dotSide = 6;
constexpr int gap = 6;

class ModifiedDot final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ComparePaneHeaderView::modifiedColor());
        painter.drawEllipse(QRectF(rect()));
    }
};

int textWidth(const Platform::ElidingLabel* label)
{
    return label->fullText().isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(label->fullText()) + 1;
}

} // namespace

ComparePaneHeaderView::ComparePaneHeaderView(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(barHeight);
    m_iconView = new QLabel(this);
    m_iconView->setFixedSize(iconSide, iconSide);

    m_nameLabel = new Platform::ElidingLabel(Qt::ElideMiddle, this);
    m_nameLabel->setFont(compareSystemFont(11.5, QFont::DemiBold));
    m_pathLabel = new Platform::ElidingLabel(Qt::ElideMiddle, this);
    m_pathLabel->setFont(compareSystemFont(10.5, QFont::Normal));

    m_modifiedDot = new ModifiedDot(this);
    m_modifiedDot->setFixedSize(dotSide, dotSide);
    m_modifiedDot->hide();

    // The two accessible names are fixed texts, not interface strings.
    m_menuButton = new CompareChromeButton(QStringLiteral("chevron.down"), this);
    m_menuButton->setAccessibleName(QStringLiteral("選擇檔案"));
    m_reloadButton = new CompareChromeButton(QStringLiteral("arrow.clockwise"), this);
    m_reloadButton->setAccessibleName(QStringLiteral("重新載入"));
    for (CompareChromeButton* button : {m_menuButton, m_reloadButton})
        button->setFixedSize(buttonSide, buttonSide);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        if (onMenu)
            onMenu(m_menuButton);
    });
    connect(m_reloadButton, &QAbstractButton::clicked, this, [this] {
        if (onReload)
            onReload();
    });

    applyTheme();
    layoutContents();
}

void ComparePaneHeaderView::setTheme(const CompareTheme& theme)
{
    m_theme = theme;
    applyTheme();
}

void ComparePaneHeaderView::applyTheme()
{
    QPalette name = m_nameLabel->palette();
    name.setColor(QPalette::WindowText, m_theme.textPrimary);
    m_nameLabel->setPalette(name);
    QPalette path = m_pathLabel->palette();
    path.setColor(QPalette::WindowText, m_theme.textSecondary);
    m_pathLabel->setPalette(path);

    m_iconView->setPixmap(CompareSymbol::pixmap(QStringLiteral("doc.text"), m_theme.textSecondary,
                                                QSize(iconSide, iconSide), devicePixelRatioF()));
    QColor hover = m_theme.textPrimary;
    hover.setAlphaF(0.07f);
    for (CompareChromeButton* button : {m_menuButton, m_reloadButton}) {
        button->setTint(m_theme.textSecondary);
        button->setHoverBackground(hover);
    }
    update();
}

void ComparePaneHeaderView::update(const QString& name, const QString& path, bool modified, bool)
{
    m_nameLabel->setFullText(name);
    m_pathLabel->setFullText(path);
    m_modifiedDot->setVisible(modified);
    m_reloadButton->setEnabled(!path.isEmpty());
    m_menuButton->setEnabled(true);
    layoutContents();
    update();
}

void ComparePaneHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContents();
}

void ComparePaneHeaderView::layoutContents()
{
    const int w = width();
    const auto centred = [](int side) { return (barHeight - side) / 2; };

    m_iconView->move(8, centred(iconSide));
    m_reloadButton->move(w - 6 - buttonSide, centred(buttonSide));
    m_menuButton->move(m_reloadButton->x() - 2 - buttonSide, centred(buttonSide));

    // name + gap + path + gap + dot + gap must end at the menu button.
    const int textStart = m_iconView->x() + iconSide + gap;
    const int room = std::max(0, m_menuButton->x() - gap - dotSide - gap - gap - textStart);
    const int nameWidth = std::min(textWidth(m_nameLabel), room);
    const int pathWidth = std::min(textWidth(m_pathLabel), room - nameWidth);

    const QFontMetrics nameMetrics = m_nameLabel->fontMetrics();
    const int nameHeight = nameMetrics.height();
    m_nameLabel->setGeometry(textStart, centred(nameHeight), nameWidth, nameHeight);
    const int pathHeight = m_pathLabel->fontMetrics().height();
    const int pathStart = textStart + nameWidth + gap;
    m_pathLabel->setGeometry(pathStart, centred(pathHeight), pathWidth, pathHeight);
    m_modifiedDot->move(pathStart + pathWidth + gap, centred(dotSide));
    // A hidden header gets its resize events only when shown; shorten the
    // texts now so that they are right from the first frame.
    m_nameLabel->setFullText(m_nameLabel->fullText());
    m_pathLabel->setFullText(m_pathLabel->fullText());
}

void ComparePaneHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.headerBackground);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), m_theme.separator);
}
