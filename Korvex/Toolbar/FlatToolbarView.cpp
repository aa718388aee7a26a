#include "FlatToolbarView.h"

#include "FlatToolbarButton.h"
#include "FlatToolbarCatalog.h"
#include "ToolbarIcons.h"
#include "ToolbarItemState.h"
#include "ToolbarMoreMenu.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Chrome/TabStripColors.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QJsonArray>
#include <QMenu>
#include <QPainter>
#include <QSet>

namespace {

const QString toolbarName = QStringLiteral("FlatToolbar");

bool smallToolbar()
{
    return Platform::UserDefaults::standard().boolValue(FlatToolbarCatalog::smallKey);
}

QSet<QString> hiddenRawValues()
{
    QSet<QString> hidden;
    // A value that is no list of strings hides nothing.
    const QJsonValue stored = Platform::UserDefaults::standard().object(FlatToolbarCatalog::hiddenKey);
    for (const QJsonValue& each : stored.toArray()) {
        if (each.isString())
            hidden.insert(each.toString());
    }
    return hidden;
}

} // namespace

FlatToolbarView::FlatToolbarView(EditorViewController* editor, const QList<FlatToolbarItemSpec>& items,
                                 ToolbarCommandHost& host, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_host(host)
    , m_toolbarItems(items)
{
    setObjectName(toolbarName);
    setAutoFillBackground(false);
    m_moreButton = new FlatToolbarButton(this);
    connect(m_moreButton, &QAbstractButton::clicked, this, &FlatToolbarView::showMoreMenu);
    m_moreButton->setImage(ToolbarIcons::more, FlatToolbarLayout::metrics(false).iconSize);
    buildButtons();
    updateLocalization();
}

FlatToolbarView* FlatToolbarView::of(const EditorViewController& editor)
{
    if (!editor.isViewLoaded())
        return nullptr;
    auto* self = const_cast<EditorViewController&>(editor).view();
    return self->findChild<FlatToolbarView*>(toolbarName, Qt::FindDirectChildrenOnly);
}

void FlatToolbarView::buildButtons()
{
    const int iconSize = FlatToolbarLayout::metrics(false).iconSize;
    for (const FlatToolbarItemSpec& toolbarItem : std::as_const(m_toolbarItems)) {
        auto* button = new FlatToolbarButton(this);
        button->setAction(toolbarItem.action, m_editor, &m_host);
        button->setImage(ToolbarIcons::iconName(toolbarItem), iconSize);
        button->show();
        connect(button, &QAbstractButton::clicked, this, &FlatToolbarView::commandSent);
        // A later item with the same id replaces the earlier button.
        if (FlatToolbarButton* earlier = m_buttons.value(toolbarItem.id))
            earlier->deleteLater();
        m_buttons.insert(toolbarItem.id, button);
    }
}

void FlatToolbarView::setItems(const QList<FlatToolbarItemSpec>& items)
{
    for (FlatToolbarButton* button : std::as_const(m_buttons))
        delete button;
    m_buttons.clear();
    m_toolbarItems = items;
    buildButtons();
    updateLocalization();
    m_lastIconSize = 0;
    layoutButtons();
    update();
}

void FlatToolbarView::updateLocalization()
{
    for (const FlatToolbarItemSpec& toolbarItem : std::as_const(m_toolbarItems)) {
        if (FlatToolbarButton* button = m_buttons.value(toolbarItem.id)) {
            const QString title = Localization::string(toolbarItem.labelKey);
            button->setToolTip(title);
            button->setAccessibleName(title);
        }
    }
    const QString more = Localization::string(QStringLiteral("更多"));
    m_moreButton->setToolTip(more);
    m_moreButton->setAccessibleName(more);
}

void FlatToolbarView::applyImages(int iconSize)
{
    for (const FlatToolbarItemSpec& toolbarItem : std::as_const(m_toolbarItems)) {
        if (FlatToolbarButton* button = m_buttons.value(toolbarItem.id))
            button->setImage(ToolbarIcons::iconName(toolbarItem), iconSize);
    }
    m_moreButton->setImage(ToolbarIcons::more, iconSize);
}

void FlatToolbarView::layoutButtons()
{
    const bool small = smallToolbar();
    const FlatToolbarLayout::Metrics size = FlatToolbarLayout::metrics(small);
    if (m_lastIconSize != size.iconSize) {
        m_lastIconSize = size.iconSize;
        applyImages(size.iconSize);
        m_lastWordWrap.reset();
        m_lastPinned.reset();
        refreshState();
    }
    const FlatToolbarLayout::Result result
        = FlatToolbarLayout::compute(m_toolbarItems, hiddenRawValues(), width(), QWidget::height(), small);
    m_moreButton->setGeometry(result.moreFrame);
    m_moreButton->show();
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const auto frame = result.frames.constFind(it.key());
        if (frame == result.frames.constEnd()) {
            it.value()->hide();
        } else {
            it.value()->setGeometry(*frame);
            it.value()->show();
        }
    }
    m_separatorXs = result.separatorXs;
    update();
}

void FlatToolbarView::forceFullLayout()
{
    m_lastIconSize = 0;
    m_lastWordWrap.reset();
    m_lastPinned.reset();
    layoutButtons();
}

void FlatToolbarView::refreshState()
{
    if (!m_editor)
        return;
    const ToolbarEditorFacts facts = ToolbarItemState::facts(*m_editor, m_host);
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setEnabled(ToolbarItemState::isEnabled(*m_editor, it.key(), facts, m_host));

    const int iconSize = FlatToolbarLayout::metrics(smallToolbar()).iconSize;
    const bool wordWrap = m_editor->isWordWrapEnabled();
    if (m_lastWordWrap != wordWrap) {
        m_lastWordWrap = wordWrap;
        if (FlatToolbarButton* button = m_buttons.value(FlatToolbarItemID::wordWrap))
            button->setImage(wordWrap ? ToolbarIcons::wordWrapOn : ToolbarIcons::wordWrapOff, iconSize);
    }
    const bool pinned = ToolbarItemState::isWindowPinned(*m_editor);
    if (m_lastPinned != pinned) {
        m_lastPinned = pinned;
        if (FlatToolbarButton* button = m_buttons.value(FlatToolbarItemID::pin))
            button->setImage(pinned ? ToolbarIcons::pinned : ToolbarIcons::unpinned, iconSize);
    }
}

QList<FlatToolbarItemID> FlatToolbarView::itemIDs() const
{
    QList<FlatToolbarItemID> ids;
    for (const FlatToolbarItemSpec& toolbarItem : m_toolbarItems)
        ids.append(toolbarItem.id);
    ids.append(FlatToolbarItemID::more);
    return ids;
}

bool FlatToolbarView::allButtonsHaveImages() const
{
    return m_moreButton->hasImage()
        && std::ranges::all_of(m_buttons, [](const FlatToolbarButton* button) { return button->hasImage(); });
}

FlatToolbarButton* FlatToolbarView::button(FlatToolbarItemID id) const
{
    return id == FlatToolbarItemID::more ? m_moreButton : m_buttons.value(id);
}

void FlatToolbarView::showMoreMenu()
{
    if (!m_editor)
        return;
    if (m_shownMenu)
        m_shownMenu->deleteLater();
    QMenu* menu = ToolbarMoreMenu::make(*m_editor, m_host, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_shownMenu = menu;
    menu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height() + 1)));
}

EditorViewController* FlatToolbarView::editor() const
{
    return m_editor;
}

QMenu* FlatToolbarView::shownMoreMenuForTesting() const
{
    return m_shownMenu;
}

QSize FlatToolbarView::sizeHint() const
{
    return {0, height};
}

void FlatToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QColor separator = TabStripColors::stripLineColor(TabStripColors::isDark(this));
    painter.fillRect(QRect(0, QWidget::height() - 1, width(), 1), separator);
    const int lineHeight = std::max(QWidget::height() - 14, 0);
    for (const qreal x : std::as_const(m_separatorXs))
        painter.fillRect(QRect(int(std::floor(x)), 7, 1, lineHeight), separator);
}

void FlatToolbarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}
