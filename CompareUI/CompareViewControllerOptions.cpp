#include "CompareViewController.h"

#include "CompareChangeListView.h"
#include "CompareCommandIds.h"
#include "CompareHost.h"
#include "CompareMenuCommands.h"
#include "CompareTextPane.h"
#include "CompareToolbarView.h"

#include <QAbstractButton>
#include <QMenu>

// What counts as a difference, the toolbar's menus, swapping and the change list.

namespace {
struct WhitespaceItem {
    const char16_t* title;
    WhitespaceMode mode;
};
constexpr WhitespaceItem whitespaceItems[] = {
    {u"全部空白", WhitespaceMode::all},
    {u"僅前後空白", WhitespaceMode::leadingTrailing},
    {u"空白數量", WhitespaceMode::amount},
    {u"不忽略", WhitespaceMode::none},
};
} // namespace

QMenu* CompareViewController::makeIgnoreMenu()
{
    auto* menu = new QMenu(this);
    CompareMenuCommands::addItem(menu, *this, CompareCommandIds::toggleWhitespace);
    CompareMenuCommands::addItem(menu, *this, CompareCommandIds::toggleIgnoreCase);
    menu->addSeparator();
    QMenu* modes = menu->addMenu(m_host->string(QStringLiteral("忽略方式")));
    for (const WhitespaceItem& item : whitespaceItems)
        CompareMenuCommands::addItem(modes, *this, CompareCommandIds::setWhitespaceMode, rawValue(item.mode),
                                     m_host->string(QString::fromUtf16(item.title)));
    return menu;
}

QMenu* CompareViewController::makeMoreMenu()
{
    namespace Ids = CompareCommandIds;
    auto* menu = new QMenu(this);
    // Null: a separator.
    for (const char* id : {Ids::saveLeft, Ids::saveRight, Ids::saveBoth, Ids::saveActiveAs, static_cast<const char*>(nullptr),
                           Ids::swapSides, Ids::reloadBoth, static_cast<const char*>(nullptr), Ids::closeCompare}) {
        if (id)
            CompareMenuCommands::addItem(menu, *this, id);
        else
            menu->addSeparator();
    }
    return menu;
}

void CompareViewController::toggleWhitespace()
{
    m_ignoreWhitespaceEnabled = !m_ignoreWhitespaceEnabled;
    m_options.whitespace = m_ignoreWhitespaceEnabled ? WhitespaceMode::all : WhitespaceMode::none;
    updateIgnoreSummary();
    recomputeDiff(true, true, false);
}

void CompareViewController::toggleIgnoreCase()
{
    m_ignoreCaseEnabled = !m_ignoreCaseEnabled;
    m_options.ignoreCase = m_ignoreCaseEnabled;
    updateIgnoreSummary();
    recomputeDiff(true, true, false);
}

void CompareViewController::setWhitespaceMode(const QString& raw)
{
    const std::optional<WhitespaceMode> mode = whitespaceModeFromRawValue(raw);
    if (!mode)
        return;
    m_options.whitespace = *mode;
    m_ignoreWhitespaceEnabled = *mode != WhitespaceMode::none;
    updateIgnoreSummary();
    recomputeDiff(true, true, false);
}

void CompareViewController::updateIgnoreSummary()
{
    if (!m_viewLoaded)
        return;
    QStringList pieces;
    if (m_ignoreWhitespaceEnabled)
        pieces << m_host->string(QStringLiteral("空白"));
    if (m_ignoreCaseEnabled)
        pieces << m_host->string(QStringLiteral("大小寫"));
    pieces << m_host->string(QStringLiteral("換行"));
    m_toolbar->setIgnoreSummary(m_host->string(QStringLiteral("忽略：")) + pieces.join(QStringLiteral(" · ")));
}

void CompareViewController::swapSides()
{
    const std::optional<QUrl> left = leftURL();
    const std::optional<QUrl> right = rightURL();
    if (!left || !right || *left == *right)
        return;
    if (hasUnsavedChanges() && !saveAll())
        return;
    if (auto loaded = load(*right, *left); !loaded)
        presentError(loaded.error());
}

void CompareViewController::toggleChangeList()
{
    loadViewIfNeeded();
    m_changeListVisible = !m_changeListVisible;
    m_changeList->setVisible(m_changeListVisible);
    m_changeList->setFixedWidth(m_changeListVisible ? changeListShownWidth : 0);
    if (m_changeListVisible)
        updateChangeList();
    updateToolbar();
}

void CompareViewController::stopDiff()
{
    cancelDiffWork();
    ++m_diffGeneration;
    m_isComparing = false;
    updateStatus();
    updateToolbar();
}

void CompareViewController::toggleSyntax()
{
    m_syntaxEnabled = !m_syntaxEnabled;
    if (!m_syntaxEnabled) {
        m_leftPane->clearSyntaxColors();
        m_rightPane->clearSyntaxColors();
    } else {
        refreshSyntax();
    }
    updateToolbar();
}

void CompareViewController::compareToolbar(CompareToolbarView*, CompareToolbarAction action, QAbstractButton* button)
{
    switch (action) {
    case CompareToolbarAction::newComparison:
        if (onRequestNewComparison)
            onRequestNewComparison();
        break;
    case CompareToolbarAction::recompare:
        recomputeDiff(true, true, false);
        break;
    case CompareToolbarAction::stop:
        stopDiff();
        break;
    case CompareToolbarAction::ignore:
        popUp(makeIgnoreMenu(), button);
        break;
    case CompareToolbarAction::previous:
        previousHunk();
        break;
    case CompareToolbarAction::next:
        nextHunk();
        break;
    case CompareToolbarAction::copyRight:
        mergeCurrentHunk(DiffSide::right, std::nullopt);
        break;
    case CompareToolbarAction::copyLeft:
        mergeCurrentHunk(DiffSide::left, std::nullopt);
        break;
    case CompareToolbarAction::swap:
        swapSides();
        break;
    case CompareToolbarAction::save:
        savePane(m_activeSide);
        break;
    case CompareToolbarAction::changes:
        toggleChangeList();
        break;
    case CompareToolbarAction::find:
        toggleFind();
        break;
    case CompareToolbarAction::syntax:
        toggleSyntax();
        break;
    case CompareToolbarAction::more:
        popUp(makeMoreMenu(), button);
        break;
    }
}
