/*
 * Checks the two-level tree the results model offers a view: a top row for a group, with a child
 * row for a match. Small helpers build groups from literal values, and the tests hand these to the
 * model and read them back through indexes and roles. The last test also listens to the model's
 * signals while its list changes.
 */
#include <Korvex/FindInFiles/FindInFilesResultsModel.h>

#include <QPoint>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

FindInFilesMatch matchAt(qsizetype line, qsizetype column, const QString& text, Platform::TextRange inLine)
{
    FindInFilesMatch match;
    match.line = line;
    match.column = column;
    match.lineText = text;
    match.matchRangeInLine = inLine;
    return match;
}

// The group takes over the matches. Its URL and relative path name the same file under /r/, which
// the tests never create.
std::shared_ptr<FindInFilesGroup> group(const QString& relative, std::vector<FindInFilesMatch> matches)
{
    auto made = std::make_shared<FindInFilesGroup>(QUrl::fromLocalFile(QStringLiteral("/r/") + relative), relative);
    made->matches = std::move(matches);
    return made;
}

TEST(FindInFilesResultsModelTests, RowsReadAsPathAndCountThenLineColumnAndText)
{
    FindInFilesResultsModel model;
    model.setGroups({group(QStringLiteral("src/a.c"), {matchAt(3, 5, QStringLiteral("int needle;"), {4, 6}),
                                                      matchAt(12, 1, QStringLiteral("needle"), {0, 6})}),
                     group(QStringLiteral("b.txt"), {matchAt(1, 1, QStringLiteral("x"), {0, 1})})});

    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex file = model.index(0, 0);
    EXPECT_EQ(model.data(file).toString(), QStringLiteral("src/a.c   (2)"));
    // The first run is the path without its count: "src/a.c" is 7 characters long.
    EXPECT_EQ(model.data(file, FindInFilesResultsModel::firstRunLengthRole).toInt(), 7);
    EXPECT_TRUE(model.data(file, FindInFilesResultsModel::isGroupRole).toBool());
    EXPECT_FALSE(model.data(file, FindInFilesResultsModel::highlightRole).isValid());
    ASSERT_EQ(model.rowCount(file), 2);

    const QModelIndex second = model.index(1, 0, file);
    EXPECT_EQ(model.data(second).toString(), QStringLiteral("12:1   needle"));
    // For a match row the first run is the position with its gap: "12:1" and three spaces make 7
    // characters.
    EXPECT_EQ(model.data(second, FindInFilesResultsModel::firstRunLengthRole).toInt(), 7);
    EXPECT_EQ(model.parent(second), file);
    EXPECT_EQ(model.rowCount(second), 0);
    EXPECT_EQ(model.matchAt(second)->line, 12);
    EXPECT_EQ(model.groupAt(second), model.groups()[0]);
    EXPECT_EQ(model.matchAt(file), nullptr);
    EXPECT_FALSE(model.parent(file).isValid());
    EXPECT_EQ(model.data(model.index(0, 0, model.index(1, 0))).toString(), QStringLiteral("1:1   x"));
}

TEST(FindInFilesResultsModelTests, OnlyAMatchInsideItsLineIsMarked)
{
    const struct {
        // A range is a start and a length within the line text, and the mark is the start within
        // the whole row and the same length. The prefix "3:5   " is 6 characters, so {4, 6} is
        // marked from 10. The text has 11 characters: 5 + 6 still fits, 6 + 6 does not.
        Platform::TextRange range;
        std::optional<QPoint> marked;  // in "3:5   " + "int needle;"
    } cases[] = {
        {{4, 6}, QPoint(6 + 4, 6)},
        {{5, 6}, QPoint(6 + 5, 6)},  // ends exactly at the line's end
        {{4, 0}, std::nullopt},      // empty
        {{6, 6}, std::nullopt},      // past the end
        {{-1, 2}, std::nullopt},
    };
    for (const auto& c : cases) {
        FindInFilesResultsModel model;
        model.setGroups({group(QStringLiteral("a"), {matchAt(3, 5, QStringLiteral("int needle;"), c.range)})});
        const QVariant marked = model.data(model.index(0, 0, model.index(0, 0)), FindInFilesResultsModel::highlightRole);
        EXPECT_EQ(marked.isValid(), c.marked.has_value()) << c.range.location << "+" << c.range.length;
        // A mismatch in presence is already reported above; the point is compared only when both
        // sides have one.
        if (c.marked && marked.isValid())
            EXPECT_EQ(marked.toPoint(), *c.marked);
    }
}

// While a search runs the list grows; its final list keeps the rows already shown.
TEST(FindInFilesResultsModelTests, TheFinalListExtendsTheStreamedRowsOrReplacesThem)
{
    FindInFilesResultsModel model;
    const auto a = group(QStringLiteral("a"), {matchAt(1, 1, QStringLiteral("n"), {0, 1})});
    const auto b = group(QStringLiteral("b"), {matchAt(1, 1, QStringLiteral("n"), {0, 1})});
    const auto c = group(QStringLiteral("c"), {matchAt(1, 1, QStringLiteral("n"), {0, 1})});
    model.appendGroups({a});
    // The spies start after the first append, so its own insertion is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    // The new list begins with the row already shown, so that row stays and rows 1 to 2 arrive in
    // one insertion. The call returns 1 here, and 0 below where no row is kept.
    EXPECT_EQ(model.setGroups({a, b, c}), 1);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 1);
    EXPECT_EQ(inserts[0][2].toInt(), 2);

    // This list no longer starts with the shown group, so the model has to reset.
    EXPECT_EQ(model.setGroups({b, c}), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.groups().front(), b);

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
