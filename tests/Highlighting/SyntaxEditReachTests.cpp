/*
 * Checks which edits of one line staysNearby accepts and which it refuses. A table gives the line
 * before and after, the place and size of the edit and the expected answer, and one loop puts each
 * row to the function as C text. The second test asks about a single edit under two language keys,
 * because whether a name is being declared depends on the language.
 */
#include <Korvex/Highlighting/SyntaxEditReach.h>

#include <gtest/gtest.h>

namespace {

// One edit of one line: `removed` units at `offset` of `before` became
// `inserted` units of `after`.
struct Edit {
    const char* name;
    const char* before;
    const char* after;
    // This and the two counts are in UTF-16 units, since both lines become QStrings before the
    // call.
    qsizetype offset;
    qsizetype removed;
    qsizetype inserted;
    bool nearby;
};

TEST(SyntaxEditReachTests, OnlyPlainEditsThatKeepDelimitersAndDeclarationsStayNearby)
{
    // The last row claims 3 + 5 units although "abc\n" has only 4, and such an edit must be
    // refused.
    const Edit edits[] = {
        {"a letter in a name", "int count;\n", "int counts;\n", 9, 0, 1, true},
        {"letters removed", "int counts;\n", "int co;\n", 6, 3, 0, true},
        {"a space between words", "return a+b;\n", "return  a+b;\n", 6, 0, 1, true},
        {"a tab at the start", "x = 1;\n", "\tx = 1;\n", 0, 0, 1, true},
        {"a letter between a slash and a word", "a /b\n", "a /xb\n", 3, 0, 1, true},
        {"a quote", "s = a;\n", "s = \"a;\n", 4, 0, 1, false},
        {"a slash", "a b\n", "a /b\n", 2, 0, 1, false},
        {"a bracket", "f x\n", "f(x\n", 1, 0, 1, false},
        {"a letter splitting a comment opener", "/* c\n", "/x* c\n", 1, 0, 1, false},
        {"a letter removed from between a slash and a star", "/x* c\n", "/* c\n", 1, 1, 0, false},
        {"a space removed from a comment closer", "* /\n", "*/\n", 1, 1, 0, false},
        {"a line break", "ab\n", "a\nb\n", 1, 0, 1, false},
        {"a new declaration", "struct widget {\n", "struct widgets {\n", 13, 0, 1, false},
        {"a declaration's name shortened", "struct widgets {\n", "struct widget {\n", 13, 1, 0, false},
        {"a name used, not declared", "widget.size = 1;\n", "widgets.size = 1;\n", 6, 0, 1, true},
        {"an edit past the line", "ab\n", "abc\n", 3, 0, 5, false},
    };
    for (const Edit& edit : edits) {
        EXPECT_EQ(SyntaxEditReach::staysNearby(QString::fromUtf8(edit.before), QString::fromUtf8(edit.after), edit.offset,
                                               edit.removed, edit.inserted, QStringLiteral("c")),
                  edit.nearby)
            << edit.name;
    }
}

TEST(SyntaxEditReachTests, DeclarationsFollowTheLanguage)
{
    // "def" declares a function in Python only.
    const QString before = QStringLiteral("def run(x):\n");
    const QString after = QStringLiteral("def runs(x):\n");
    // Offset 7 is the end of "run", so the added letter lengthens the name after "def".
    EXPECT_FALSE(SyntaxEditReach::staysNearby(before, after, 7, 0, 1, QStringLiteral("py")));
    EXPECT_TRUE(SyntaxEditReach::staysNearby(before, after, 7, 0, 1, QStringLiteral("json")));
}

} // namespace
