/*
 * Shows one tab of the strip and turns mouse input on it into selection, pinning, closing or a
 * drag. configure() stores a copy of the tab's data, and the appearance, tool tip and button
 * handlers all read that copy. Width decides between the full and the compact look, so resizing
 * re-evaluates the look, then the layout, then the tool tip. Pin and close go to tabDelegate, a
 * press goes to onPressed, and a drag carries the tab's id as text.
 */
#include "TabCollectionViewItem.h"

#include "StripIconButton.h"
#include "TabBarDelegate.h"
#include "TabItemSubviews.h"
#include "TabStripColors.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/SystemColors.h>

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>

namespace {

constexpr int buttonSide = 16;
constexpr int pinLeading = 16;
constexpr int closeTrailing = 16;
constexpr int titleGapAfterPin = 8;
constexpr int titleGapBeforeClose = 10;
constexpr int dotSide = 6;
constexpr int dotGapBeforeClose = 4;

QFont titleFont(bool selected)
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(selected ? QFont::Medium : QFont::Normal);
    return font;
}

} // namespace

TabCollectionViewItem::TabCollectionViewItem(QWidget* parent)
    : ChromeTabItemView(parent)
{
    m_titleLabel = new TabTitleLabel(this);
    m_titleLabel->setFont(titleFont(false));
    m_pinButton = new StripIconButton(QStringLiteral("pin"), buttonSide, 14, this);
    m_pinButton->setAccessibleDescription(Localization::string(QStringLiteral("釘住")));
    connect(m_pinButton, &QAbstractButton::clicked, this, &TabCollectionViewItem::pinTapped);
    m_closeButton = new StripIconButton(QStringLiteral("x"), buttonSide, 14, this);
    m_closeButton->setAccessibleDescription(Localization::string(QStringLiteral("關閉")));
    connect(m_closeButton, &QAbstractButton::clicked, this, &TabCollectionViewItem::closeTapped);
    m_dirtyIndicator = new DirtyDotView(this);
    m_dirtyIndicator->setFixedSize(dotSide, dotSide);
    m_dirtyIndicator->hide();
    // Gives the parts their colours before any tab data is set; m_item is still empty here, so the
    // methods that read it must check first.
    updateSelectionAppearance();
}

double TabCollectionViewItem::wholeTitleWidth(const QString& title)
{
    // Must match layoutSubviews(): everything except the title adds up to 16 + 16 + 8 + 10 + 16 +
    // 16 = 82.
    const int around = pinLeading + buttonSide + titleGapAfterPin + titleGapBeforeClose + buttonSide + closeTrailing;
    // Measured in the heavier font of a selected tab, so selecting a tab does not cut a name that
    // fitted before. A title 200 wide needs 82 + 200 + 1 = 283.
    return around + QFontMetrics(titleFont(true)).horizontalAdvance(title) + 1;
}

QString TabCollectionViewItem::dragText(const QUuid& id)
{
    // The receiving strip parses this with QUuid::fromString(), which accepts an id without braces
    // and in either case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void TabCollectionViewItem::configure(const TabItem& item)
{
    // Stored first, because the update methods called below read m_item.
    m_item = item;
    // The orange dot alone marks a modified tab; a second mark in the title said it twice.
    m_titleLabel->setFullText(item.title);
    // An unpinned tab shows a document icon where the pin goes.
    m_pinButton->setIconName(item.isPinned ? QStringLiteral("filled/pin") : QStringLiteral("file-text"));
    // The document icon does not look like a button: its tool tip says what it does.
    const QString pinAction = Localization::string(item.isPinned ? QStringLiteral("取消釘住") : QStringLiteral("釘住"));
    m_pinButton->setAccessibleDescription(pinAction);
    m_pinButton->setToolTip(pinAction);
    // Set here as well, since updateCompactAppearance() returns early when the width class has not
    // changed and would miss a new modified state.
    m_dirtyIndicator->setVisible(item.isDirty && !m_isCompact.value_or(false));
    updateCompactAppearance();
    updateSelectionAppearance();
    updateToolTip();
}

void TabCollectionViewItem::setSelected(bool selected)
{
    ChromeTabItemView::setSelected(selected);
    updateSelectionAppearance();
}

void TabCollectionViewItem::resizeEvent(QResizeEvent* event)
{
    ChromeTabItemView::resizeEvent(event);
    updateCompactAppearance();
    // Needed although updateCompactAppearance() may lay out too: it does so only when the look
    // switches, while each new width moves the close button.
    layoutSubviews();
    updateToolTip();
}

void TabCollectionViewItem::changeEvent(QEvent* event)
{
    ChromeTabItemView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateSelectionAppearance();
}

void TabCollectionViewItem::layoutSubviews()
{
    const int centreY = (height() - buttonSide) / 2;
    // A compact tab shows the pin or document icon alone, so it is centred.
    const int pinX = m_isCompact.value_or(false) ? (width() - buttonSide) / 2 : pinLeading;
    m_pinButton->move(pinX, centreY);
    const int closeX = width() - closeTrailing - buttonSide;
    m_closeButton->move(closeX, centreY);
    const int titleX = pinLeading + buttonSide + titleGapAfterPin;
    // In a tab 240 wide the close button is at 208 and the title runs from 40 for 158 pixels. In a
    // narrow tab the width stops at 0.
    m_titleLabel->setGeometry(titleX, 0, std::max(closeX - titleGapBeforeClose - titleX, 0), height());
    // The dot and its gap, 6 + 4, fill exactly the 10 pixels kept free between title and close
    // button, so the dot never covers the name.
    m_dirtyIndicator->move(closeX - dotGapBeforeClose - dotSide, (height() - dotSide) / 2);
}

void TabCollectionViewItem::updateCompactAppearance()
{
    const bool compact = width() < compactWidth;
    // m_isCompact has no value at first and then equals neither true nor false, so the first call
    // always applies the look.
    if (m_isCompact == compact)
        return;
    // Set before layoutSubviews(), which reads it to place the pin.
    m_isCompact = compact;
    m_titleLabel->setVisible(!compact);
    m_closeButton->setVisible(!compact);
    m_dirtyIndicator->setVisible(!compact && m_item && m_item->isDirty);
    layoutSubviews();
}

void TabCollectionViewItem::updateToolTip()
{
    // A tab too narrow for its whole name still tells it, and where the file is.
    // Asked of the label's width rather than its shown text: the label elides
    // only when it gets its resize event, which a hidden tab gets later.
    const bool cut = m_isCompact.value_or(false) || m_titleLabel->isTruncated();
    // Stays empty when the whole name is visible, which removes an earlier tool tip. An untitled
    // document shows its title without a path line.
    QString tip;
    if (cut && m_item) {
        tip = m_item->title;
        if (m_item->document && m_item->document->fileURL)
            tip += u'\n' + m_item->document->fileURL->toLocalFile();
    }
    if (toolTip() != tip)
        setToolTip(tip);
}

void TabCollectionViewItem::updateSelectionAppearance()
{
    const bool dark = TabStripColors::isDark(this);
    const bool selected = isSelected();
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText,
                     selected ? TabStripColors::activeTextColor(dark) : TabStripColors::inactiveTextColor(dark));
    m_titleLabel->setPalette(palette);
    m_titleLabel->setFont(titleFont(selected));
    const QColor iconColor = selected ? TabStripColors::activeIconColor(dark) : SystemColors::secondaryLabel();
    // A pinned tab keeps its orange pin whether selected or not.
    m_pinButton->setTint(m_item && m_item->isPinned ? SystemColors::orange() : iconColor);
    m_closeButton->setTint(iconColor);
    // The selected font is wider, so a name may be cut now that was whole before, or the reverse.
    updateToolTip();
    update();
}

void TabCollectionViewItem::pinTapped()
{
    if (m_item && tabDelegate) {
        // A copy, because pinning reloads the strip, which may replace m_item or this view while
        // the delegate still uses the reference.
        const TabItem item = *m_item;
        tabDelegate->pinTab(item);
    }
}

void TabCollectionViewItem::closeTapped()
{
    if (m_item && tabDelegate) {
        // Copied for the same reason as in pinTapped(): the tab leaves the strip during the call.
        const TabItem item = *m_item;
        tabDelegate->closeTab(item);
    }
}

void TabCollectionViewItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons are passed on to the parent widget and neither select nor start a drag.
        event->ignore();
        return;
    }
    // Remembered before onPressed runs. Selection happens on the press, so a dragged tab is
    // already the selected one.
    m_pressPosition = event->position().toPoint();
    if (onPressed)
        onPressed();
}

void TabCollectionViewItem::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton) || !m_item)
        return;
    // Small movements still count as a click. With a start distance of 10, a move of 6 across and
    // 3 down (9) does nothing, and 7 and 3 (10) starts the drag.
    if ((event->position().toPoint() - *m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Reset before exec(), which runs its own event loop; a further move event then cannot start a
    // second drag.
    m_pressPosition.reset();
    auto* data = new QMimeData;
    data->setText(dragText(m_item->id));
    // The drop may rebuild the strip's tab views; the drag belongs to the strip.
    auto* drag = new QDrag(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // The picture is the whole tab, so using the pointer's place in the tab as hot spot keeps it
    // where it was grabbed.
    drag->setHotSpot(event->position().toPoint());
    // Blocks until the drop or cancel. Nothing after it touches the view, which may have been
    // replaced by then.
    drag->exec(Qt::MoveAction);
}

void TabCollectionViewItem::mouseReleaseEvent(QMouseEvent*)
{
    // Ends a press that never became a drag, so later moves do not start one from an old position.
    m_pressPosition.reset();
}
