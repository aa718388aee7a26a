#include "CompareViewController.h"

#include "CompareChangeListView.h"
#include "CompareHost.h"
#include "CompareTextPane.h"
#include "CompareToolbarView.h"

#include <QAbstractButton>
#include <QActionGroup>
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
    QAction* whitespace = menu->addAction(m_host->string(QStringLiteral("忽略空白")), this, [this] { toggleWhitespace(); });
    whitespace->setCheckable(true);
    whitespace->setChecked(m_ignoreWhitespaceEnabled);
    QAction* letterCase = menu->addAction(m_host->string(QStringLiteral("忽略大小寫")), this, [this] { toggleIgnoreCase(); });
    letterCase->setCheckable(true);
    letterCase->setChecked(m_ignoreCaseEnabled);
    menu->addSeparator();
    QMenu* modes = menu->addMenu(m_host->string(QStringLiteral("忽略方式")));
    for (const WhitespaceItem& item : whitespaceItems) {
        const QString raw = rawValue(item.mode);
        QAction* action = modes->addAction(m_host->string(QString::fromUtf16(item.title)), this,
                                           [this, raw] { setWhitespaceMode(raw); });
        action->setCheckable(true);
        action->setChecked(m_options.whitespace == item.mode);
        action->setData(raw);
    }
    return menu;
}

QMenu* CompareViewController::makeMoreMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(m_host->string(QStringLiteral("儲存左邊")), this, [this] { savePane(DiffSide::left); });
    menu->addAction(m_host->string(QStringLiteral("儲存右邊")), this, [this] { savePane(DiffSide::right); });
    menu->addAction(m_host->string(QStringLiteral("儲存兩邊")), this, [this] { saveAll(); });
    menu->addAction(m_host->string(QStringLiteral("另存新檔…")), this, [this] { savePaneAs(m_activeSide); });
    menu->addSeparator();
    menu->addAction(m_host->string(QStringLiteral("交換左右")), this, [this] { swapSides(); });
    menu->addAction(m_host->string(QStringLiteral("重新載入兩邊")), this, [this] { reloadBoth(); });
    menu->addSeparator();
    menu->addAction(m_host->string(QStringLiteral("關閉")), this, [this] { closeCompare(); });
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
