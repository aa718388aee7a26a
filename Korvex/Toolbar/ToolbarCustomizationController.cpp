#include "ToolbarCustomizationController.h"

#include "FlatToolbarCatalog.h"
#include "FlatToolbarSetup.h"
#include "ToolbarIcons.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Chrome/TablerIcon.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/SystemColors.h>

#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/DialogPresentation.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int contentWidth = 640;
constexpr int contentHeight = 430;
constexpr int rowHeight = 26;

// Frames in the dialog are given with the origin at the bottom left.
QRect fromBottomLeft(int x, int y, int width, int height)
{
    return {x, contentHeight - y - height, width, height};
}

// Not named tr: inside the class's members QObject::tr would be found first,
// and it translates nothing.
QString localized(const char* source)
{
    return Localization::string(QString::fromUtf8(source));
}

QIcon rowIcon(const FlatToolbarItemSpec& toolbarItem)
{
    const QString name = ToolbarIcons::iconName(toolbarItem);
    if (name.isEmpty())
        return {};
    const QColor tint = SystemColors::secondaryLabel();
    QIcon icon;
    icon.addPixmap(TablerIcon::image(name, 15, tint, 1));
    icon.addPixmap(TablerIcon::image(name, 15, tint, 2));
    return icon;
}

void fill(QListWidget* list, const QList<FlatToolbarItemSpec>& toolbarItems)
{
    const QSignalBlocker blocker(list);
    list->clear();
    for (const FlatToolbarItemSpec& toolbarItem : toolbarItems) {
        auto* item = new QListWidgetItem(rowIcon(toolbarItem), Localization::string(toolbarItem.labelKey), list);
        item->setSizeHint(QSize(220, rowHeight));
        item->setData(Qt::UserRole, FlatToolbarItemIDs::rawValue(toolbarItem.id));
    }
}

} // namespace

ToolbarCustomizationController::ToolbarCustomizationController(EditorViewController& editor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_editor(&editor)
    , m_model(FlatToolbarCatalog::currentItems(Platform::UserDefaults::standard()))
{
    build();
    reloadLists(std::nullopt);
}

void ToolbarCustomizationController::build()
{
    setWindowTitle(localized("自訂工具列…"));
    setFixedSize(contentWidth, contentHeight);

    QFont heading = font();
    heading.setPixelSize(12);
    heading.setWeight(QFont::DemiBold);
    for (const auto& [text, x] : {std::pair{"可用按鈕", 20}, std::pair{"目前工具列", 360}}) {
        auto* label = new QLabel(localized(text), this);
        label->setFont(heading);
        label->setGeometry(fromBottomLeft(x, 396, 240, 20));
    }

    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(localized("搜尋按鈕"));
    m_searchField->setGeometry(fromBottomLeft(20, 364, 240, 24));
    connect(m_searchField, &QLineEdit::textChanged, this, &ToolbarCustomizationController::searchChanged);

    QFont rowFont = font();
    rowFont.setPixelSize(12);
    for (QListWidget** list : {&m_availableList, &m_currentList}) {
        *list = new QListWidget(this);
        (*list)->setFont(rowFont);
        (*list)->setIconSize(QSize(16, 16));
        (*list)->setSelectionMode(QAbstractItemView::SingleSelection);
        (*list)->setTextElideMode(Qt::ElideRight);
        (*list)->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        (*list)->setFocusPolicy(Qt::ClickFocus);
        connect(*list, &QListWidget::itemSelectionChanged, this, &ToolbarCustomizationController::updateButtons);
    }
    m_availableList->setGeometry(fromBottomLeft(20, 60, 240, 296));
    m_currentList->setGeometry(fromBottomLeft(360, 60, 240, 296));
    connect(m_availableList, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizationController::addSelected);
    connect(m_currentList, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizationController::removeSelected);

    const auto button = [this](const char* title, QRect frame, void (ToolbarCustomizationController::*action)()) {
        auto* made = new QPushButton(localized(title), this);
        made->setGeometry(frame);
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, action);
        return made;
    };
    m_addButton = button("加入", fromBottomLeft(266, 300, 88, 26), &ToolbarCustomizationController::addSelected);
    m_removeButton = button("移除", fromBottomLeft(266, 268, 88, 26), &ToolbarCustomizationController::removeSelected);
    m_upButton = button("上移", fromBottomLeft(266, 226, 88, 26), &ToolbarCustomizationController::moveUp);
    m_downButton = button("下移", fromBottomLeft(266, 194, 88, 26), &ToolbarCustomizationController::moveDown);
    m_resetButton = button("重設工具列", fromBottomLeft(20, 18, 120, 28), &ToolbarCustomizationController::resetItems);
    // Escape rejects a dialog, which is cancel; Return presses the default button.
    m_cancelButton = button("取消", fromBottomLeft(452, 18, 80, 28), &ToolbarCustomizationController::cancel);
    m_okButton = button("好", fromBottomLeft(540, 18, 80, 28), &ToolbarCustomizationController::applyAndClose);
    m_okButton->setDefault(true);
}

qsizetype ToolbarCustomizationController::selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void ToolbarCustomizationController::reloadLists(std::optional<qsizetype> selectingCurrent)
{
    fill(m_availableList, m_model.available());
    fill(m_currentList, m_model.current());
    if (selectingCurrent && *selectingCurrent >= 0 && *selectingCurrent < m_model.current().size()) {
        m_currentList->setCurrentRow(int(*selectingCurrent), QItemSelectionModel::ClearAndSelect);
        m_currentList->scrollToItem(m_currentList->item(int(*selectingCurrent)));
    }
    updateButtons();
}

void ToolbarCustomizationController::updateButtons()
{
    const ToolbarCustomizationModel::Buttons enabled
        = m_model.buttons(selectedRow(m_availableList), selectedRow(m_currentList));
    m_addButton->setEnabled(enabled.add);
    m_removeButton->setEnabled(enabled.remove);
    m_upButton->setEnabled(enabled.moveUp);
    m_downButton->setEnabled(enabled.moveDown);
}

void ToolbarCustomizationController::searchChanged()
{
    m_model.setSearchText(m_searchField->text());
    reloadLists(std::nullopt);
}

void ToolbarCustomizationController::addSelected()
{
    if (const std::optional<qsizetype> row = m_model.add(selectedRow(m_availableList)))
        reloadLists(row);
}

void ToolbarCustomizationController::removeSelected()
{
    bool removed = false;
    const std::optional<qsizetype> availableRow = m_model.remove(selectedRow(m_currentList), &removed);
    if (!removed)
        return;
    reloadLists(std::nullopt);
    if (availableRow) {
        const QSignalBlocker blocker(m_availableList);
        m_availableList->setCurrentRow(int(*availableRow), QItemSelectionModel::ClearAndSelect);
        updateButtons();
    }
}

void ToolbarCustomizationController::moveUp()
{
    if (const std::optional<qsizetype> row = m_model.moveUp(selectedRow(m_currentList)))
        reloadLists(row);
}

void ToolbarCustomizationController::moveDown()
{
    if (const std::optional<qsizetype> row = m_model.moveDown(selectedRow(m_currentList)))
        reloadLists(row);
}

void ToolbarCustomizationController::resetItems()
{
    m_model.reset();
    reloadLists(std::nullopt);
}

void ToolbarCustomizationController::applyAndClose()
{
    if (m_editor)
        FlatToolbarSetup::applyToolbarOrder(*m_editor, m_model.currentIDs());
    accept();
}

void ToolbarCustomizationController::cancel()
{
    reject();
}

bool ToolbarCustomizationController::run()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    setWindowModality(Qt::ApplicationModal);
    Platform::keepInFront(this);
    return exec() == QDialog::Accepted;
}
