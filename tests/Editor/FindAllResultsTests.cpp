#include <Korvex/Editor/Find/FindAllResultsController.h>
#include <Korvex/Editor/Find/FindAllTableView.h>

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using Platform::TextRange;

namespace {

std::vector<SearchResultRow> fooRows()
{
    return {SearchResultRow{TextRange{0, 3}, 1, 1, QStringLiteral("foo foo"), TextRange{0, 3}},
            SearchResultRow{TextRange{4, 3}, 1, 5, QStringLiteral("foo foo"), TextRange{4, 3}}};
}

} // namespace

TEST(FindAllResults, CountLineNamesTheQueryAndTheLimit)
{
    EXPECT_EQ(FindAllResultsController::countLine(QStringLiteral("foo"), 2, false), QStringLiteral("「foo」共 2 筆結果"));
    EXPECT_EQ(FindAllResultsController::countLine(QStringLiteral("a"), 5000, true),
              QStringLiteral("「a」共 5000 筆結果   \u00B7   結果過多，僅顯示前 5000 筆"));

    FindAllResultsController panel;
    panel.setRows(fooRows(), QStringLiteral("foo"), false);
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("「foo」共 2 筆結果"));
    EXPECT_EQ(panel.tableView()->model()->rowCount(), 2);
    EXPECT_EQ(panel.tableView()->model()->index(1, 1).data().toString(), QStringLiteral("5"));
}

TEST(FindAllResults, ArrowsSelectReturnAndEnterActivateEscapeCloses)
{
    FindAllResultsController panel;
    panel.setRows(fooRows(), QStringLiteral("foo"), false);
    std::vector<TextRange> selected;
    std::vector<TextRange> activated;
    int closed = 0;
    panel.onSelect = [&](TextRange range) { selected.push_back(range); };
    panel.onActivate = [&](TextRange range) { activated.push_back(range); };
    panel.onCloseCallback = [&] { ++closed; };
    panel.show();
    FindAllTableView* table = panel.tableView();

    table->selectRow(0);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(selected, (std::vector<TextRange>{{0, 3}, {4, 3}}));
    QTest::keyClick(table, Qt::Key_Return);
    QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(activated, (std::vector<TextRange>{{4, 3}, {4, 3}}));
    EXPECT_TRUE(panel.isVisible()) << "activating keeps the panel open";

    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closed, 1);
    panel.close();
    EXPECT_EQ(closed, 1) << "the close callback runs once";
}

TEST(FindAllResults, KeysWithoutActionsDoNothingElse)
{
    FindAllTableView table;
    QTest::keyClick(&table, Qt::Key_Return);
    QTest::keyClick(&table, Qt::Key_Escape);
    int escapes = 0;
    table.onEscape = [&] { ++escapes; };
    QTest::keyClick(&table, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}
