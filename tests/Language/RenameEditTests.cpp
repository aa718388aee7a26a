/*
 * Checks how a rename is built from a list of references and how it is shown before it is carried
 * out. The first test turns locations into text edits grouped by file. The second renders such
 * edits as rows and a text, taking the file contents from a lookup function that the caller
 * supplies.
 */
#include <Korvex/Language/RenameEdit.h>

#include <gtest/gtest.h>

namespace {

// Without an end, the location is like one from a server that sent only where the name starts.
LSPLocation at(const char* path, qint64 line, qint64 character, std::optional<LSPPosition> end)
{
    LSPLocation location;
    location.url = QUrl::fromLocalFile(QString::fromUtf8(path));
    location.start = {line, character};
    location.end = end;
    return location;
}

} // namespace

TEST(RenameEdit, ReferencesBecomeOneEditEachWithTheOldNamesLengthWhenNoEndWasSent)
{
    // No references means no edit at all, not an empty one.
    EXPECT_FALSE(RenameEdit::fromReferences({}, QStringLiteral("count"), QStringLiteral("total")));
    // The same place is given three times and must yield one edit, as applying it again would
    // replace text that had already changed. Five locations thus become two edits in a.c and one
    // in b.c.
    const auto edit = RenameEdit::fromReferences(
        {at("/p/a.c", 1, 4, LSPPosition{1, 9}), at("/p/a.c", 1, 4, LSPPosition{1, 9}), at("/p/a.c", 1, 4, LSPPosition{1, 9}),
         at("/p/b.c", 0, 2, std::nullopt), at("/p/a.c", 3, 0, LSPPosition{3, 5})},
        QStringLiteral("count"), QStringLiteral("total"));
    ASSERT_TRUE(edit);
    const QList<LSPTextEdit> a = edit->editsByURL.value(QUrl::fromLocalFile(QStringLiteral("/p/a.c")));
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].start.line, 1);
    EXPECT_EQ(a[1].start.line, 3);
    const QList<LSPTextEdit> b = edit->editsByURL.value(QUrl::fromLocalFile(QStringLiteral("/p/b.c")));
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].end.line, 0);
    // No end was sent, so it is the start plus the length of the old name: 2 + 5 = 7, on the same
    // line.
    EXPECT_EQ(b[0].end.character, 2 + 5);
    EXPECT_EQ(b[0].newText, QStringLiteral("total"));
}

TEST(RenameEdit, PreviewListsPlaceableEditsByFilePathAndCountsEveryFile)
{
    const QHash<QString, QString> texts{{QStringLiteral("/p/a.c"), QStringLiteral("int count;\n  return count + 1;  \n")},
                                        {QStringLiteral("/p/b.c"), QStringLiteral("count = 2;")}};
    // Answers nothing for a path it does not know, which is different from a file with empty text.
    const auto textOf = [&](const QUrl& url) -> std::optional<QString> {
        if (!texts.contains(url.path()))
            return std::nullopt;
        return texts.value(url.path());
    };
    LSPWorkspaceEdit edit;
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/p/a.c"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/p/b.c"));
    // b.c is entered first, yet the rows must begin with a.c, so their order cannot come from
    // insertion.
    edit.editsByURL[b] = {{{0, 0}, {0, 5}, QStringLiteral("total")}};
    edit.editsByURL[a] = {{{0, 4}, {0, 9}, QStringLiteral("total")}, {{1, 9}, {1, 14}, QStringLiteral("total")}};

    auto preview = RenameEdit::preview(edit, QStringLiteral("count"), QStringLiteral("total"), textOf);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->fileCount, 2);
    EXPECT_EQ(preview->rows, (QStringList{QStringLiteral("a.c:1  int count;"), QStringLiteral("a.c:2  return count + 1;"),
                                          QStringLiteral("b.c:1  count = 2;")}));
    EXPECT_TRUE(preview->text.endsWith(QStringLiteral("\n\ncount → total")));
    // The second line is blank and sets the header apart from what follows.
    EXPECT_EQ(preview->text.split(u'\n').value(1), QString());

    // An edit beyond its file's text has no row; the header still counts its file.
    edit.editsByURL[b] = {{{4, 0}, {4, 5}, QStringLiteral("total")}};
    preview = RenameEdit::preview(edit, QStringLiteral("count"), QStringLiteral("total"), textOf);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->fileCount, 2);
    EXPECT_EQ(preview->rows.size(), 2);

    // Nothing placeable: nothing to preview.
    edit.editsByURL.remove(a);
    EXPECT_FALSE(RenameEdit::preview(edit, QStringLiteral("count"), QStringLiteral("total"), textOf));
}
