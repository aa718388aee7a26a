#include <Korvex/Appearance/AppLanguage.h>
#include <Korvex/Editor/Find/FindBarView.h>
#include <Korvex/Search/FindHistoryStore.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class FindBarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
    }
    void TearDown() override { Platform::UserDefaults::setStandardFileOverride(QString()); }

    QTemporaryDir folder;
};

FindStatus status(qsizetype current, qsizetype total, bool truncated = false)
{
    FindStatus s;
    s.currentMatch = current;
    s.totalMatches = total;
    s.truncated = truncated;
    return s;
}

} // namespace

TEST_F(FindBarViewTest, CountLabelFollowsTheFirstRuleThatApplies)
{
    const QString tooMany = QStringLiteral("結果過多，僅顯示前 20000 筆");
    FindStatus error = status(3, 12);
    error.searchError = QStringLiteral("bad pattern");
    FindStatus searching = status(3, 12);
    searching.isSearching = true;
    FindStatus cancelled = searching;
    cancelled.cancelledNotice = true;
    const std::vector<std::pair<FindStatus, FindBarView::CountLabel>> cases{
        {status(3, 12), {QStringLiteral("3/12"), false, {}}},
        {status(0, 12), {QStringLiteral("0/12"), false, {}}},
        {status(3, 20000, true), {QStringLiteral("3/20000+"), false, tooMany}},
        {status(0, 0), {QStringLiteral("0"), false, {}}},
        {error, {QStringLiteral("Regex 錯誤"), true, QStringLiteral("bad pattern")}},
        {searching, {QStringLiteral("搜尋中…"), false, {}}},
        {cancelled, {QStringLiteral("已取消"), false, {}}},
    };
    for (const auto& [state, expected] : cases)
        EXPECT_EQ(FindBarView::countLabel(state), expected) << expected.text.toStdString();

    FindBarView bar;
    bar.showStatus(searching);
    EXPECT_FALSE(bar.cancelButton()->isHidden());
    bar.showStatus(status(3, 20000, true));
    EXPECT_TRUE(bar.cancelButton()->isHidden());
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("3/20000+"));
    EXPECT_EQ(bar.countLabel()->toolTip(), tooMany);
}

TEST_F(FindBarViewTest, ReturnKeysAndEscapeCallTheirCallbacksAndInsertNothing)
{
    FindBarView bar;
    bar.setReplaceMode(true);
    QStringList calls;
    bar.onNext = [&] { calls << QStringLiteral("next"); };
    bar.onPrevious = [&] { calls << QStringLiteral("previous"); };
    bar.onReplace = [&] { calls << QStringLiteral("replace"); };
    bar.onClose = [&] { calls << QStringLiteral("close"); };
    bar.onCancelSearch = [&] { calls << QStringLiteral("cancel"); };
    bar.searchField()->setText(QStringLiteral("cat"));

    struct Case {
        QLineEdit* field;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
    };
    const std::vector<Case> cases{
        {bar.searchField(), Qt::Key_Return, Qt::NoModifier, "next"},
        {bar.searchField(), Qt::Key_Return, Qt::ShiftModifier, "previous"},
        {bar.searchField(), Qt::Key_Enter, Qt::KeypadModifier, "next"},
        {bar.replaceField(), Qt::Key_Return, Qt::NoModifier, "replace"},
        {bar.replaceField(), Qt::Key_Return, Qt::ShiftModifier, "previous"},
        {bar.searchField(), Qt::Key_Escape, Qt::NoModifier, "close"},
    };
    for (const Case& c : cases) {
        calls.clear();
        QTest::keyClick(c.field, c.key, c.modifiers);
        EXPECT_EQ(calls, QStringList{c.expected});
    }
    EXPECT_EQ(bar.searchField()->text(), QStringLiteral("cat"));

    FindStatus searching;
    searching.isSearching = true;
    bar.showStatus(searching);
    calls.clear();
    QTest::keyClick(bar.replaceField(), Qt::Key_Escape);
    EXPECT_EQ(calls, QStringList{QStringLiteral("cancel")});
}

TEST_F(FindBarViewTest, OptionsStartOffPersistAndRefuseWhatCannotApply)
{
    {
        FindBarView bar;
        const QList<QAction*> items = bar.optionsMenu()->actions();
        EXPECT_FALSE(bar.caseButton()->isChecked());
        EXPECT_FALSE(bar.regexButton()->isChecked());
        EXPECT_FALSE(bar.highlightAllButton()->isChecked());
        EXPECT_FALSE(items[2]->isEnabled()) << "multi-line needs the regex option";
        int queryChanges = 0;
        bar.onQueryChanged = [&] { ++queryChanges; };

        bar.toggleMultiLine();
        EXPECT_FALSE(bar.multiLineEnabled());
        bar.toggleInSelection();  // nobody answers canSearchInSelection
        EXPECT_FALSE(bar.inSelectionEnabled());
        EXPECT_EQ(queryChanges, 0);

        bar.toggleWholeWord();
        EXPECT_TRUE(items[0]->isChecked());
        bar.togglePreserveCase();
        EXPECT_EQ(queryChanges, 1) << "preserve case only affects replacing";
        bar.regexButton()->setChecked(true);
        EXPECT_TRUE(items[2]->isEnabled());
        bar.toggleMultiLine();

        bool reported = false;
        bar.canSearchInSelection = [] { return true; };
        bar.onInSelectionChanged = [&](bool on) { reported = on; };
        bar.toggleInSelection();
        EXPECT_TRUE(reported);
    }
    FindBarView later;
    const FindInputs inputs = later.inputs();
    EXPECT_TRUE(inputs.regex);
    EXPECT_TRUE(inputs.wholeWord);
    EXPECT_TRUE(inputs.multiLine);
    EXPECT_TRUE(inputs.preserveCase);
    EXPECT_TRUE(inputs.inSelection);
    EXPECT_FALSE(inputs.caseSensitive);
    later.setInSelectionEnabled(false);
    EXPECT_FALSE(Platform::UserDefaults::standard().boolValue(FindBarView::inSelectionKey));
}

TEST_F(FindBarViewTest, HistoryMenuPicksAndClears)
{
    FindBarView bar;
    ASSERT_EQ(bar.recentMenu()->actions().size(), 1);
    EXPECT_FALSE(bar.recentMenu()->actions().first()->isEnabled());

    FindHistoryStore::add(QStringLiteral("alpha"));
    FindHistoryStore::add(QStringLiteral("beta"));
    bar.refreshHistory();
    ASSERT_EQ(bar.recentMenu()->actions().size(), 2);
    QStringList calls;
    bar.onQueryChanged = [&] { calls << QStringLiteral("changed:") + bar.searchField()->text(); };
    bar.onNext = [&] { calls << QStringLiteral("next"); };
    bar.recentMenu()->actions().at(1)->trigger();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("changed:alpha"), QStringLiteral("next")}));

    bar.clearHistory();
    EXPECT_TRUE(FindHistoryStore::entries().isEmpty());
    ASSERT_EQ(bar.recentMenu()->actions().size(), 1);
    EXPECT_FALSE(bar.recentMenu()->actions().first()->isEnabled());
}

// However narrow the bar (a pane of a four-pane window), no field lies under a
// control: the fields shrink, then the boxes on their left give way to the
// options menu, which offers them instead.
TEST_F(FindBarViewTest, NoFieldLiesUnderAControlHoweverNarrowTheBar)
{
    FindBarView bar;
    bar.show();
    const struct {
        int width;
        bool replace;
        QRect search;
        QRect replacement;  // empty in find mode
        bool folded;
    } cases[] = {
        {900, false, {196, 6, 530, 24}, {}, false},
        {480, false, {196, 6, 110, 24}, {}, false},
        {400, false, {44, 6, 182, 24}, {}, true},
        {250, false, {44, 6, 32, 24}, {}, true},
        {900, true, {196, 6, 170, 24}, {372, 6, 300, 24}, false},
        {680, true, {196, 6, 170, 24}, {372, 6, 80, 24}, false},
        {600, true, {196, 6, 85, 24}, {287, 6, 85, 24}, false},
        {450, true, {44, 6, 86, 24}, {136, 6, 86, 24}, true},
        {300, true, {44, 6, 11, 24}, {61, 6, 11, 24}, true},
    };
    for (const auto& c : cases) {
        bar.setReplaceMode(c.replace);
        bar.resize(c.width, FindBarView::barHeight);
        const std::string name = std::to_string(c.width) + (c.replace ? " replace" : " find");
        EXPECT_EQ(bar.isFolded(), c.folded) << name;
        // Frames counted from the bar's bottom edge, as everywhere in the bar.
        const auto fromBottom = [](const QRect& frame) {
            return QRect(frame.x(), FindBarView::barHeight - frame.y() - frame.height(), frame.width(), frame.height());
        };
        EXPECT_EQ(bar.searchField()->geometry(), fromBottom(c.search)) << name;
        if (c.replace)
            EXPECT_EQ(bar.replaceField()->geometry(), fromBottom(c.replacement)) << name;
        EXPECT_EQ(bar.replaceField()->isHidden(), !c.replace) << name;
        EXPECT_EQ(bar.closeButton()->geometry(), fromBottom(QRect(c.width - 30, 6, 24, 24))) << name;
        const QList<QWidget*> controls{bar.closeButton(), bar.nextButton(), bar.previousButton(), bar.countLabel(),
                                       bar.replaceButton(), bar.replaceAllButton(), bar.caseButton(), bar.regexButton(),
                                       bar.highlightAllButton(), bar.optionsButton(), bar.findAllButton()};
        for (QWidget* control : controls) {
            if (control->isHidden())
                continue;
            for (QLineEdit* field : {bar.searchField(), bar.replaceField()})
                EXPECT_TRUE(field->isHidden() || !field->geometry().intersects(control->geometry()))
                    << name << " " << control->metaObject()->className() << " " << control->x();
        }
        for (QWidget* box : {static_cast<QWidget*>(bar.caseButton()), static_cast<QWidget*>(bar.regexButton()),
                             static_cast<QWidget*>(bar.highlightAllButton()), static_cast<QWidget*>(bar.findAllButton())})
            EXPECT_EQ(box->isHidden(), c.folded) << name;
        for (QAction* item : bar.foldedOptionItems())
            EXPECT_EQ(item->isVisible(), c.folded) << name;
    }

    // Folded, the menu's stand-ins switch the hidden boxes and show their state.
    ASSERT_TRUE(bar.isFolded());
    const QList<QAction*> items = bar.foldedOptionItems();
    ASSERT_EQ(items.size(), 4);  // a separator, then case, regex and highlight all
    EXPECT_TRUE(items[0]->isSeparator());
    items[2]->trigger();
    EXPECT_TRUE(bar.regexButton()->isChecked());
    EXPECT_TRUE(Platform::UserDefaults::standard().boolValue(FindBarView::regexKey));
    bar.caseButton()->setChecked(true);
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_FALSE(items[3]->isChecked());
}

TEST_F(FindBarViewTest, TheCountLabelShowsItsWholeMessageInEveryLanguage)
{
    FindStatus error = status(0, 0);
    error.searchError = QStringLiteral("bad pattern");
    FindBarView bar;
    bar.show();
    bar.resize(900, FindBarView::barHeight);
    bar.setReplaceMode(true);
    for (const AppLanguage language : AppLanguages::allCases) {
        Platform::UserDefaults::standard().setString(QStringLiteral("AppLanguage"), AppLanguages::rawValue(language));
        bar.showStatus(status(1, 2));
        bar.showStatus(error);
        const QLabel& label = *bar.countLabel();
        const QRect frame = label.geometry();
        EXPECT_GE(frame.width(), QFontMetricsF(label.font()).horizontalAdvance(label.text())) << label.text().toStdString();
        // Its right edge stays beside the cancel button; what is left of it gives way.
        EXPECT_EQ(frame.right(), 900 - 108 - 1) << label.text().toStdString();
        EXPECT_LE(bar.replaceAllButton()->geometry().right(), frame.left()) << label.text().toStdString();
        EXPECT_LT(bar.replaceField()->geometry().right(), bar.replaceButton()->geometry().left());
    }
    bar.showStatus(status(1, 2));
    EXPECT_EQ(bar.countLabel()->geometry(), QRect(900 - 166, FindBarView::barHeight - 9 - 20, 58, 20));
    Platform::UserDefaults::standard().removeObject(QStringLiteral("AppLanguage"));
}
