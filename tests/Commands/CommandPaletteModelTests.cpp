/*
 * Tests the command palette's list logic without any widget. Entries carry a title, a detail and
 * an action; a query filters and ranks them, and the highlight, the visible window and the row
 * links all count positions in that ranked list, not in the list of entries. Changing the query
 * therefore changes what an index means, and the tests read titles through the filtered list to
 * prove which row is meant.
 */
#include <Korvex/Commands/CommandPaletteModel.h>

#include <gtest/gtest.h>

namespace {

using Entry = CommandPaletteModel::Entry;

// Each row's action writes the row's own index to ran, so a test can tell which one was run. The
// pointer is kept in the actions and must outlive them; with null the actions do nothing.
std::vector<Entry> numberedRows(int count, int* ran = nullptr)
{
    std::vector<Entry> rows;
    for (int index = 0; index < count; ++index)
        rows.push_back({QStringLiteral("Row %1").arg(index), QString(), [ran, index] { if (ran) *ran = index; }});
    return rows;
}

QStringList filteredTitles(const CommandPaletteModel& model)
{
    QStringList titles;
    for (int index = 0; index < model.filteredCount(); ++index)
        titles.append(model.filtered(index).title);
    return titles;
}

TEST(CommandPaletteModel, FiltersByTitleOrDetailInRowOrder)
{
    CommandPaletteModel model;
    // The actions stay empty because only filtering is tested here.
    model.setEntries({{QStringLiteral("Open File…"), QStringLiteral("Ctrl+O"), {}},
                      {QStringLiteral("Open Folder…"), QStringLiteral("Ctrl+Shift+O"), {}},
                      {QStringLiteral("Save"), QStringLiteral("Ctrl+S"), {}},
                      {QStringLiteral("Go to Symbol…"), QStringLiteral("Ctrl+Shift+O"), {}},
                      {QStringLiteral("Toggle Minimap"), QString(), {}}});
    struct Case {
        QString query;
        QStringList titles;
    };
    // The query is trimmed and matched without regard to case, against title and detail alike. The
    // first two cases expect the list as it stands before any query is set, and the count of 5
    // asserted below makes sure that this list is the full one.
    const Case cases[] = {
        {QString(), filteredTitles(model)},
        {QStringLiteral("   \t"), filteredTitles(model)},
        {QStringLiteral("  open "), {QStringLiteral("Open File…"), QStringLiteral("Open Folder…")}},
        {QStringLiteral("OPEN F"), {QStringLiteral("Open File…"), QStringLiteral("Open Folder…")}},
        {QStringLiteral("ctrl+shift+o"), {QStringLiteral("Open Folder…"), QStringLiteral("Go to Symbol…")}},
        {QStringLiteral("opn"), {}},  // containment, not fuzzy matching
    };
    ASSERT_EQ(model.filteredCount(), 5);
    for (const Case& each : cases) {
        model.setQuery(each.query);
        EXPECT_EQ(filteredTitles(model), each.titles) << each.query.toStdString();
    }
}

// A title typed in full is the first row, and Return runs it; titles that start
// with the query come next; the rest keep their order.
TEST(CommandPaletteModel, ExactTitlesThenPrefixesThenTheRest)
{
    QString ran;
    std::vector<Entry> rows;
    for (const char* title : {"Remove Duplicate Lines", "Join Lines", "Duplicate Line", "Delete Line", "Save As…", "Save",
                              "Go to Line…", "Go to Symbol…"})
        rows.push_back({QString::fromUtf8(title), QString(), [&ran, title] { ran = QString::fromUtf8(title); }});
    rows.push_back({QStringLiteral("Open Folder…"), QStringLiteral("Save"), {}});  // "Save" only in its detail
    CommandPaletteModel model;
    model.setEntries(std::move(rows));
    struct Case {
        const char* query;
        QStringList titles;
    };
    // For "save", the exact title Save comes before Save As…, although it was entered after it,
    // and Open Folder… is last because only its detail matches. For "line" no title is equal or
    // starts with it, so the five matches keep the order in which they were entered.
    const Case cases[] = {
        {"Duplicate Line", {"Duplicate Line", "Remove Duplicate Lines"}},
        {"  duplicate line\t", {"Duplicate Line", "Remove Duplicate Lines"}},
        {"DUPLICATE", {"Duplicate Line", "Remove Duplicate Lines"}},
        {"line", {"Remove Duplicate Lines", "Join Lines", "Duplicate Line", "Delete Line", "Go to Line…"}},
        {"save", {"Save", "Save As…", "Open Folder…"}},
        {"Save As…", {"Save As…"}},
        {"go to", {"Go to Line…", "Go to Symbol…"}},
        {"Lines", {"Remove Duplicate Lines", "Join Lines"}},
    };
    for (const Case& each : cases) {
        model.setQuery(QString::fromUtf8(each.query));
        EXPECT_EQ(filteredTitles(model), each.titles) << each.query;
        ASSERT_TRUE(model.selectedAction()) << each.query;
    }
    model.setQuery(QStringLiteral("Duplicate Line"));
    // A new query highlights row 0, so this runs the exact match even though "Remove Duplicate
    // Lines" was entered first.
    model.selectedAction()();
    EXPECT_EQ(ran, QStringLiteral("Duplicate Line"));
    // A row link names the place in the ranked list.
    EXPECT_EQ(model.rowForLink(CommandPaletteModel::link(1)), 1);
    EXPECT_EQ(model.filtered(1).title, QStringLiteral("Remove Duplicate Lines"));
}

TEST(CommandPaletteModel, TheHighlightStartsOverWithEachQueryAndNeverWraps)
{
    int ran = -1;
    CommandPaletteModel model;
    model.setEntries(numberedRows(5, &ran));
    model.moveUp();
    EXPECT_EQ(model.selectedIndex(), 0);
    // Seven steps down in five rows stop at index 4, the last one.
    for (int step = 0; step < 7; ++step)
        model.moveDown();
    EXPECT_EQ(model.selectedIndex(), 4);
    model.setQuery(QStringLiteral("row"));
    EXPECT_EQ(model.selectedIndex(), 0);

    model.moveDown();
    model.selectedAction()();
    EXPECT_EQ(ran, 1);

    // With no match the index stays 0 although no row has it, so callers must check the action
    // before running it. Moving down must not turn the index into -1, the last row of an empty
    // list.
    model.setQuery(QStringLiteral("nothing"));
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_FALSE(model.selectedAction());
    model.moveDown();
    EXPECT_EQ(model.selectedIndex(), 0);
}

TEST(CommandPaletteModel, DrawsAtMostEighteenRowsAroundTheHighlight)
{
    CommandPaletteModel model;
    model.setEntries(numberedRows(30));
    // The end is exclusive. The window starts 9 rows above the highlight, held between 0 and count
    // - 18: 12 gives 3 to 21, while 25 would give 16 but stops at 12, so that the last 18 of 30
    // rows fill the window. With fewer than 18 rows it covers them all.
    struct Case {
        int selected;
        int start;
        int end;
    };
    for (const Case& each : {Case{0, 0, 18}, Case{3, 0, 18}, Case{12, 3, 21}, Case{25, 12, 30}, Case{29, 12, 30}}) {
        model.select(each.selected);
        EXPECT_EQ(model.windowStart(), each.start) << each.selected;
        EXPECT_EQ(model.windowEnd(), each.end) << each.selected;
    }
    model.setEntries(numberedRows(4));
    model.select(3);
    EXPECT_EQ(model.windowStart(), 0);
    EXPECT_EQ(model.windowEnd(), 4);
}

TEST(CommandPaletteModel, RowsThatArriveLaterAreFilteredAndKeepTheHighlight)
{
    CommandPaletteModel model;
    model.setEntries({{QStringLiteral("render"), QStringLiteral("function"), {}}, {QStringLiteral("parse"), QString(), {}}});
    // "render" starts with the query and "parse" only contains it, so one step down highlights
    // "parse" at index 1.
    model.setQuery(QStringLiteral("r"));
    model.moveDown();
    ASSERT_EQ(model.filtered(model.selectedIndex()).title, QStringLiteral("parse"));
    // "reader" starts with the query, so it ranks above "parse", which only holds it;
    // the highlight stays on "parse", where the user put it.
    model.appendEntries({{QStringLiteral("reader"), QString(), {}}, {QStringLiteral("skip"), QString(), {}}});
    EXPECT_EQ(filteredTitles(model), (QStringList{QStringLiteral("render"), QStringLiteral("reader"), QStringLiteral("parse")}));
    EXPECT_EQ(model.selectedIndex(), 2);
    EXPECT_EQ(model.filtered(model.selectedIndex()).title, QStringLiteral("parse"));
    EXPECT_EQ(model.query(), QStringLiteral("r"));
    // Rows that rank below it leave the highlight where it is.
    model.appendEntries({{QStringLiteral("other"), QString(), {}}});
    EXPECT_EQ(model.selectedIndex(), 2);
}

TEST(CommandPaletteModel, RowLinksNameAFilteredRow)
{
    CommandPaletteModel model;
    model.setEntries(numberedRows(5));
    EXPECT_EQ(CommandPaletteModel::link(3).toString(), QStringLiteral("korvex://command/3"));
    // A row is indented by two spaces, and four spaces separate the title from the detail. Without
    // a detail that gap is left out, and the line still ends with a newline.
    EXPECT_EQ(CommandPaletteModel::rowText({QStringLiteral("Save"), QStringLiteral("Ctrl+S"), {}}), QStringLiteral("  Save    Ctrl+S\n"));
    EXPECT_EQ(CommandPaletteModel::rowText({QStringLiteral("Save"), QString(), {}}), QStringLiteral("  Save\n"));
    struct Case {
        const char* link;
        std::optional<int> row;
    };
    // The host must be "command" and the path a whole number within the filtered rows, here 0 to
    // 4. The scheme is not checked, and a trailing slash or a plus sign is accepted; anything else
    // gives no row.
    const Case cases[] = {
        {"korvex://command/3", 3},     {"korvex://command/3/", 3},  {"other://command/2", 2},
        {"korvex://command/+4", 4},    {"korvex://symbol/3", {}},   {"korvex://command/5", {}},
        {"korvex://command/-1", {}},   {"korvex://command/x", {}},  {"korvex://command/", {}},
    };
    for (const Case& each : cases)
        EXPECT_EQ(model.rowForLink(QUrl(QString::fromLatin1(each.link))), each.row) << each.link;
}

} // namespace
