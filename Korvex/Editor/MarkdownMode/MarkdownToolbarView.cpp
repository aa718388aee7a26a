#include "MarkdownToolbarView.h"

#include <Korvex/Editor/EditorSettings.h>

#include <Korvex/Appearance/Localization.h>

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {

QIcon iconNamed(const QString& icon)
{
    const QString path = QStringLiteral(":/korvex/tabler/outline/%1.svg").arg(icon);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// The icon set draws in black; like template images, the icons take the text
// colour of the strip (the accent colour for accented buttons), so they stay
// readable in the dark appearance.
QIcon tintedIcon(const QString& name, const QColor& colour, int size, qreal ratio)
{
    const QIcon icon = iconNamed(name);
    if (icon.isNull())
        return icon;
    QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    return QIcon(pixmap);
}

bool smallToolbar()
{
    return EditorSettings::storedBool(QStringLiteral("SmallToolbar"), false);
}

} // namespace

const QList<MarkdownToolbarView::Item>& MarkdownToolbarView::items()
{
    static const QList<Item> list{
        {QStringLiteral("previewSplit"), QStringLiteral("分割預覽"), QStringLiteral("layout-columns"), true},
        {QStringLiteral("previewFull"), QStringLiteral("完全預覽"), QStringLiteral("eye"), true},
        {QStringLiteral("bold"), QStringLiteral("粗體"), QStringLiteral("bold"), false},
        {QStringLiteral("italic"), QStringLiteral("斜體"), QStringLiteral("italic"), false},
        {QStringLiteral("code"), QStringLiteral("行內程式碼"), QStringLiteral("code"), false},
        {QStringLiteral("codeblock"), QStringLiteral("程式碼區塊"), QStringLiteral("file-code"), false},
        {QStringLiteral("link"), QStringLiteral("連結"), QStringLiteral("link"), false},
        {QStringLiteral("heading"), QStringLiteral("標題"), QStringLiteral("heading"), false},
        {QStringLiteral("list"), QStringLiteral("清單"), QStringLiteral("list"), false},
        {QStringLiteral("task"), QStringLiteral("工作清單"), QStringLiteral("checkbox"), false},
        {QStringLiteral("quote"), QStringLiteral("引用"), QStringLiteral("quote"), false},
        {QStringLiteral("table"), QStringLiteral("表格"), QStringLiteral("table"), false},
    };
    return list;
}

MarkdownToolbarView::MarkdownToolbarView(QWidget* parent)
    : QWidget(parent)
{
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_stack = new QWidget();
    m_stackLayout = new QHBoxLayout(m_stack);
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    m_stackLayout->setSpacing(2);
    m_stackLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const Item& item : items()) {
        auto* button = new QToolButton(m_stack);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(item.action);
        const QString tip = Localization::string(item.tooltip);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(28, 28);
        connect(button, &QToolButton::clicked, this, [this, button] { buttonPressed(button); });
        m_stackLayout->addWidget(button);
        m_buttons << button;
    }
    m_scrollArea->setWidget(m_stack);
    tintIcons();
    // setWidget() turns the fill on; a filled strip would keep the colour of the
    // appearance it was made in when the window turns light or dark.
    m_stack->setAutoFillBackground(false);
}

void MarkdownToolbarView::buttonPressed(QToolButton* button)
{
    if (!button->objectName().isEmpty() && onAction)
        onAction(button->objectName());
}

void MarkdownToolbarView::layoutStrip()
{
    const bool small = smallToolbar();
    const int size = small ? 24 : 28;
    if (!m_lastSmallState || *m_lastSmallState != small) {
        m_lastSmallState = small;
        m_stackLayout->setSpacing(small ? 1 : 2);
        const int iconSize = small ? 15 : 18;
        for (QToolButton* button : std::as_const(m_buttons)) {
            button->setIconSize(QSize(iconSize, iconSize));
            button->setFixedSize(size, size);
        }
        tintIcons();
    }
    m_scrollArea->setGeometry(rect());
    const QSize fitting = m_stackLayout->sizeHint();
    const int stripHeight = std::max({size, height(), fitting.height()});
    m_stack->setGeometry(8, 0, std::max(fitting.width() + 8, width() - 8), stripHeight);
    m_stackLayout->activate();
}

bool MarkdownToolbarView::allButtonsHaveImages() const
{
    return std::all_of(m_buttons.begin(), m_buttons.end(),
                       [](const QToolButton* button) { return !button->icon().isNull(); });
}

bool MarkdownToolbarView::hasPreviewButton() const
{
    return std::any_of(m_buttons.begin(), m_buttons.end(), [](const QToolButton* button) {
        return button->objectName() == QLatin1String("previewSplit");
    });
}

void MarkdownToolbarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutStrip();
}

void MarkdownToolbarView::tintIcons()
{
    const QColor text = palette().color(QPalette::WindowText);
    const QColor accent = palette().color(QPalette::Highlight);
    for (qsizetype i = 0; i < m_buttons.size() && i < items().size(); ++i) {
        QToolButton* button = m_buttons[i];
        button->setIcon(tintedIcon(items()[i].icon, items()[i].accent ? accent : text, button->iconSize().width(),
                                   devicePixelRatioF()));
    }
}

void MarkdownToolbarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tintIcons();
}

void MarkdownToolbarView::paintEvent(QPaintEvent*)
{
    // The separator along the bottom edge.
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}
