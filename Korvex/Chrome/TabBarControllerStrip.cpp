// The strip's views: building them, laying them out, the tab width, the
// selection drawing, drops, and the strip's buttons and menus.
#include "TabBarController.h"

#include "NewTabTemplates.h"
#include "NonFocusingCollectionView.h"
#include "StripIconButton.h"
#include "TabCollectionViewItem.h"
#include "TabStripColors.h"
#include "TabStripLineView.h"
#include "TablerIcon.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/ChromeBackgroundView.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/SystemColors.h>
#include <Platform/Foundation/Dispatch.h>

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace {

// "New Tab" with the key the menu gives the command, written as this desktop
// writes keys ("Ctrl+T").
QString addButtonToolTip()
{
    // The title stands alone when the command is not registered or has no key.
    const QString title = Localization::string(QStringLiteral("新增分頁"));
    const CommandDescription* description =
        CommandRegistry::shared().description(QString::fromLatin1(EditorCommandIds::newTabAction));
    const QKeySequence keys = description ? description->key.keySequence() : QKeySequence();
    return keys.isEmpty() ? title : title + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')';
}

constexpr int stripHeight = 36;
constexpr int buttonSide = 28;
constexpr int buttonIconSize = 17;
constexpr int edgeInset = 8;
constexpr int splitGap = 2;
constexpr int collectionGap = 4;
constexpr int longPressMilliseconds = 500;

} // namespace

// The view is built on demand. m_view turns null when the widget is destroyed, so a later call
// builds a new one.
QWidget* TabBarController::view()
{
    if (!m_view)
        buildView();
    return m_view;
}

// Creates the strip's widgets, connects them to the controller, then fills and places them.
// viewDidLayout() uses the buttons, the line and the collection without checking them, so all must
// exist before it runs.
void TabBarController::buildView()
{
    m_view = new ChromeBackgroundView;
    m_view->setFixedHeight(stripHeight);
    m_view->fillColor = TabStripColors::chromeColor(TabStripColors::isDark(m_view));
    // Installed after the fixed height is set and before the children are made; from here on,
    // resizes and palette or style changes lead to viewDidLayout().
    m_view->installEventFilter(this);
    m_filteredView = m_view.data();

    m_addButton = new StripIconButton(QStringLiteral("plus"), buttonSide, buttonIconSize, m_view);
    m_addButton->setAccessibleDescription(Localization::string(QStringLiteral("新增分頁")));
    m_addButton->setToolTip(addButtonToolTip());
    connect(m_addButton, &QAbstractButton::clicked, this, &TabBarController::addTabPressed);
    // Holding the add button for half a second offers the templates instead.
    auto* longPress = new QTimer(m_addButton);
    // Pressing starts the timer and releasing stops it, so a shorter click never reaches the
    // timeout and just adds a tab. As a child of the button, the timer goes away with it.
    longPress->setSingleShot(true);
    longPress->setInterval(longPressMilliseconds);
    connect(m_addButton, &QAbstractButton::pressed, longPress, qOverload<>(&QTimer::start));
    connect(m_addButton, &QAbstractButton::released, longPress, &QTimer::stop);
    connect(longPress, &QTimer::timeout, this, &TabBarController::addButtonLongPressed);

    m_splitButton = new StripIconButton(QStringLiteral("layout-columns"), buttonSide, buttonIconSize, m_view);
    m_splitButton->setToolTip(Localization::string(QStringLiteral("編輯器分割")));
    m_splitButton->setAccessibleName(Localization::string(QStringLiteral("編輯器分割")));
    connect(m_splitButton, &QAbstractButton::clicked, this, &TabBarController::splitPressed);

    m_sidebarButton = new StripIconButton(QStringLiteral("layout-sidebar"), buttonSide, buttonIconSize, m_view);
    m_sidebarButton->setToolTip(Localization::string(QStringLiteral("顯示側邊欄")));
    m_sidebarButton->setAccessibleName(Localization::string(QStringLiteral("顯示側邊欄")));
    connect(m_sidebarButton, &QAbstractButton::clicked, this, &TabBarController::sidebarPressed);

    m_stripLine = new TabStripLineView(m_view);
    // The line asks for the gap when it needs it instead of storing it, so a moved or resized tab
    // needs no more than an update() of the line. The guarded pointer yields no gap once the
    // controller is gone.
    m_stripLine->activeTabFrame = [self = QPointer<TabBarController>(this)]() -> std::optional<QRectF> {
        return self ? self->activeTabFrameInStripLine() : std::nullopt;
    };

    // Added last, so it lies above the strip line.
    m_collectionView = new NonFocusingCollectionView(m_view);
    m_collectionView->itemDelegate = this;
    // A starting width; the real one is measured by the update that viewDidLayout() schedules.
    m_collectionView->setItemWidth(m_tabWidth);
    // Scheduled and not done on the spot, so the row is not reloaded from inside its own resize.
    m_collectionView->onSizeChange = [self = QPointer<TabBarController>(this)] {
        if (self)
            self->scheduleTabWidthUpdate();
    };
    m_collectionView->onItemPressed = [this](qsizetype index) { userSelectedTab(index); };
    m_collectionView->onDrop = [this](const QString& text, qsizetype index) { return acceptDrop(text, index); };

    // Tabs may have been added before the view existed; this shows them together with the current
    // selection.
    reloadCollection();
    viewDidLayout();
}

bool TabBarController::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as plain objects: while the view is being destroyed, events still
    // reach the filter, and the view is no ChromeBackgroundView any more, so
    // m_view must not be read before the match.
    if (watched == m_filteredView) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            viewDidLayout();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Places the strip's parts and refreshes their colours. It serves both resizes and theme changes,
// so it must stay cheap to repeat; the tab width is left to a scheduled update.
void TabBarController::viewDidLayout()
{
    if (!m_view)
        return;
    const bool dark = TabStripColors::isDark(m_view);
    m_view->fillColor = TabStripColors::chromeColor(dark);
    m_view->update();
    // The strip line is thicker in dark mode. Its height feeds the geometry below, so it is
    // settled first.
    const int lineHeight = dark ? 4 : 1;
    if (lineHeight != m_stripLineHeight)
        m_stripLineHeight = lineHeight;

    const int width = m_view->width();
    const int buttonY = (stripHeight - buttonSide) / 2;
    // The buttons are placed from the edges inwards and the collection takes the rest. At a width
    // of 800 the sidebar button is at 8, the add button at 800 - 8 - 28 = 764 and the split button
    // at 764 - 2 - 28 = 734.
    m_sidebarButton->move(edgeInset, buttonY);
    m_addButton->move(width - edgeInset - buttonSide, buttonY);
    m_splitButton->move(m_addButton->x() - splitGap - buttonSide, buttonY);
    m_stripLine->setGeometry(0, stripHeight - m_stripLineHeight, width, m_stripLineHeight);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A 28 wide button at 8
    // ends at 35, so the collection starts at 40; in a strip 800 wide it gets 734 - 40 = 694. A
    // very narrow strip gives 0, not a negative width.
    const int collectionLeft = m_sidebarButton->geometry().right() + 1 + collectionGap;
    m_collectionView->setGeometry(collectionLeft, 0, std::max(m_splitButton->x() - collectionLeft, 0), stripHeight);

    const QColor secondary = SystemColors::secondaryLabel();
    m_splitButton->setTint(secondary);
    // Applies the state kept by setSidebarButtonActive(), which may have been called before the
    // button existed.
    m_sidebarButton->setTint(m_sidebarButtonActive ? QApplication::palette().color(QPalette::Highlight) : secondary);
    m_stripLine->update();
    scheduleTabWidthUpdate();
}

// Merges a burst of size changes into one measurement on the next turn of the main queue. The flag
// stays set while a run is pending, and further calls return at once.
void TabBarController::scheduleTabWidthUpdate()
{
    if (tabWidthUpdateScheduled)
        return;
    tabWidthUpdateScheduled = true;
    Platform::Dispatch::mainAsync([self = QPointer<TabBarController>(this)] {
        if (!self)
            return;
        // Cleared before the update, so a size change that the update itself causes can schedule
        // another run.
        self->tabWidthUpdateScheduled = false;
        self->updateTabWidth();
    });
}

void TabBarController::updateTabWidth()
{
    if (!m_collectionView)
        return;
    // The longest title sets the width for the whole row, as all tabs share one width.
    double wholeTitle = 0;
    for (const TabItem& item : std::as_const(dataSource.items))
        wholeTitle = std::max(wholeTitle, TabCollectionViewItem::wholeTitleWidth(item.title));
    const double width = tabWidth(m_collectionView->width(), dataSource.items.size(), wholeTitle);
    // Differences of half a pixel or less are ignored, which saves a reload and keeps rounding
    // from setting off one update after another.
    if (std::abs(width - m_tabWidth) <= 0.5)
        return;
    m_tabWidth = width;
    m_collectionView->setItemWidth(width);
    // The reload shows the tabs at the new width, after which the selected one may lie elsewhere
    // and is scrolled to again.
    reloadCollection();
    if (selectedTabIndex && *selectedTabIndex < dataSource.items.size())
        selectCollectionItem(*selectedTabIndex);
}

// Runs after each change reported by the data source. The reload is needed even when
// updateTabWidth() has done one or found the width unchanged, since titles, pins or order may
// differ.
void TabBarController::tabDataSourceDidChange()
{
    updateTabWidth();
    reloadCollection();
    // The index can be out of date here: when closeTab() removes selected tab 2 of 3, the list has
    // 2 entries while the index is still 2. closeTab() corrects it right after.
    if (selectedTabIndex && *selectedTabIndex < dataSource.items.size())
        selectCollectionItem(*selectedTabIndex);
}

void TabBarController::reloadCollection()
{
    if (!m_collectionView)
        return;
    // The selection is passed on before the items, so the reload already works with the current
    // index.
    m_collectionView->setSelectedIndex(selectedTabIndex);
    m_collectionView->reloadData(dataSource.items);
    if (m_stripLine)
        m_stripLine->update();
}

void TabBarController::selectCollectionItem(qsizetype index)
{
    if (!m_collectionView || index < 0 || index >= dataSource.items.size())
        return;
    m_collectionView->scrollToItem(index);
    // The stored selection wins over the argument: index says where to scroll, and it is
    // highlighted only when nothing is selected.
    m_collectionView->setSelectedIndex(selectedTabIndex ? selectedTabIndex : std::optional<qsizetype>(index));
    // The gap in the strip line follows the selected tab at once.
    if (m_stripLine)
        m_stripLine->update();
}

// Gives no frame when nothing is selected or when the selected tab has no item view at the moment,
// so callers must expect an empty result.
std::optional<QRectF> TabBarController::activeTabFrameInStripLine() const
{
    if (!selectedTabIndex || !m_collectionView || !m_stripLine)
        return std::nullopt;
    const TabCollectionViewItem* item = m_collectionView->itemView(*selectedTabIndex);
    if (!item || !item->parentWidget())
        return std::nullopt;
    const QRect frame = item->geometry();
    // The tab and the line sit in different branches of the widget tree, so the point goes up to
    // m_view, their common ancestor, and down into the line.
    const QPoint topLeft = m_stripLine->mapFrom(m_view, item->parentWidget()->mapTo(m_view, frame.topLeft()));
    // The gap is 2 pixels narrower than the tab on each side: a 200 wide tab leaves a gap of 196.
    return QRectF(topLeft.x() + 2, topLeft.y(), frame.width() - 4, frame.height());
}

bool TabBarController::acceptDrop(const QString& text, qsizetype insertionIndex)
{
    // A drop carries plain text, so it may come from anywhere. Text that is no id, or an id this
    // strip does not hold, is turned down.
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return false;
    const qsizetype from = dataSource.indexOf(id);
    if (from < 0)
        return false;
    // The drop comes inside the drag's own event loop, while the dragged tab's
    // view is still running it; the strip is rebuilt once that loop is over.
    QTimer::singleShot(0, this, [this, id, insertionIndex] {
        // Looked up again, because the list may have changed before the timer fires; a tab closed
        // by then is not moved. The insertion index is used as it was at the drop.
        const qsizetype index = dataSource.indexOf(id);
        if (index >= 0)
            moveTab(index, insertionIndex);
    });
    return true;
}

void TabBarController::addButtonLongPressed()
{
    if (!m_addButton)
        return;
    // The press became a hold: its release must not add a blank tab as well.
    m_addButton->setDown(false);
    QMenu* menu = makeTemplateMenu(m_addButton);
    // popup() returns at once, so the menu must delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height())));
}

QMenu* TabBarController::makeTemplateMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("空白檔案"), this, &TabBarController::addBlankTab);
    menu->addSeparator();
    for (const NewTabTemplate& entry : NewTabTemplates::all()) {
        const QString extension = QString::fromUtf8(entry.extension);
        QAction* action = menu->addAction(QString::fromUtf8(entry.menuTitle));
        action->setData(extension);
        // The extension is captured by value, since the lambda runs long after the loop variable
        // is gone.
        connect(action, &QAction::triggered, this, [this, extension] { newFromTemplate(extension); });
    }
    // Called once at the end, when the blank entry and the template titles are all in the menu.
    Localization::localize(menu);
    return menu;
}

// Builds a new menu for each press, so the check mark reflects the layout at that moment. Without
// the currentPaneLayout hook, "single" is marked.
QMenu* TabBarController::makeSplitMenu(QWidget* parent)
{
    struct Entry {
        const char* command;
        const char* layout;
        const char* icon;
    };
    static constexpr Entry entries[] = {
        {EditorCommandIds::setPaneLayoutSingle, "single", "square"},
        {EditorCommandIds::setPaneLayoutTwo, "two", "layout-columns"},
        {EditorCommandIds::setPaneLayoutFour, "four", "layout-grid"},
    };
    const QString current = currentPaneLayout ? currentPaneLayout() : QStringLiteral("single");
    auto* menu = new QMenu(parent);
    // Each item sends its registered command, like the main menu's items.
    const auto addCommand = [this, menu](const char* id) {
        QAction* action = menu->addAction(Localization::string(CommandRegistry::shared().title(QString::fromLatin1(id))));
        // The command id travels on the action itself, as sendCommand receives nothing but the
        // action.
        action->setProperty(EditorCommands::selectorProperty, QString::fromLatin1(id));
        connect(action, &QAction::triggered, this, [this, action] {
            // Tested when the item is chosen, so a hook set after the menu was built still works.
            if (sendCommand)
                sendCommand(action);
        });
        return action;
    };
    for (const Entry& entry : entries) {
        QAction* action = addCommand(entry.command);
        // The icon takes the menu's own text colour, so it matches the labels in light and dark
        // themes.
        action->setIcon(QIcon(TablerIcon::image(QString::fromUtf8(entry.icon), 16,
                                                menu->palette().color(QPalette::WindowText))));
        action->setCheckable(true);
        action->setChecked(QString::fromUtf8(entry.layout) == current);
    }
    menu->addSeparator();
    addCommand(EditorCommandIds::focusNextPane);
    return menu;
}

void TabBarController::splitPressed()
{
    if (!m_splitButton)
        return;
    QMenu* menu = makeSplitMenu(m_splitButton);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_splitButton->mapToGlobal(QPoint(0, m_splitButton->height() + 2)));
}

void TabBarController::setSidebarButtonActive(bool active)
{
    // Kept even without a view; viewDidLayout() reads it when the button is built and whenever the
    // theme changes.
    m_sidebarButtonActive = active;
    if (m_sidebarButton)
        m_sidebarButton->setTint(active ? QApplication::palette().color(QPalette::Highlight) : SystemColors::secondaryLabel());
}

void TabBarController::sidebarPressed()
{
    if (onSidebarPressed)
        onSidebarPressed();
}
