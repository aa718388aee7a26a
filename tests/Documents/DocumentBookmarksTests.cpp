// Bookmarks follow the edits of their document's text.

#include <Korvex/Documents/Document.h>

#include <gtest/gtest.h>

namespace {

using Lines = QList<qint64>;

} // namespace

TEST(DocumentBookmarks, FollowEditsAboveAndInsideTheirLines)
{
    struct Case {
        const char* name;
        Platform::TextRange range;
        const char* replacement;
        Lines expected;
    };
    // "one\ntwo\nthree\nfour\nfive" with line 3 ("three") bookmarked.
    const Case cases[] = {
        {"a line typed above", {4, 0}, "new\n", {4}},
        {"a line break at the end of the line above", {7, 0}, "\n", {4}},
        {"text typed at the line's start", {8, 0}, "xx", {3}},
        {"a line break typed inside it", {10, 0}, "\n", {3}},
        {"a line break at its very start", {8, 0}, "\n", {3}},
        {"the line above removed", {4, 4}, "", {2}},
        {"its own line removed", {8, 6}, "", {3}},          // the next line takes its place
        {"an edit below it", {14, 4}, "FOUR", {3}},
    };
    for (const Case& c : cases) {
        Document document;
        document.setContent(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
        // Line numbers count from one.
        document.bookmarks().toggle(3);
        // Edits the text storage rather than setting new content, because such an edit is what
        // moves the marks.
        ASSERT_TRUE(document.textStorage()->replace(c.range, QString::fromUtf8(c.replacement)).has_value());
        EXPECT_EQ(document.bookmarks().lines(), c.expected) << c.name;
    }
}

TEST(DocumentBookmarks, NextAndPreviousWrapAround)
{
    Document document;
    // Twelve line breaks make thirteen lines, so the marks and carets used below lie inside the
    // text.
    document.setContent(QString(12, u'\n'));
    // Given out of order on purpose: next and previous go by line number, not by the order in
    // which marks were set.
    document.bookmarks().setLines({9, 2, 5});
    struct Case {
        qint64 caret;
        qint64 next;
        qint64 previous;
    };
    // A caret on a marked line skips that mark: from 5 next is 9 and previous is 2. Past the last
    // mark next wraps, so 9 and 12 both give 2; before the first, 1 gives 9 as previous.
    const Case cases[] = {{5, 9, 2}, {9, 2, 5}, {1, 2, 9}, {12, 2, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(document.bookmarks().next(c.caret), c.next) << c.caret;
        EXPECT_EQ(document.bookmarks().previous(c.caret), c.previous) << c.caret;
    }
    // With a single mark, wrapping comes back to the caret's own line.
    document.bookmarks().setLines({5});
    EXPECT_EQ(document.bookmarks().next(5), 5);
    EXPECT_EQ(document.bookmarks().previous(5), 5);
    document.bookmarks().clear();
    EXPECT_EQ(document.bookmarks().next(5), std::nullopt);
}

TEST(DocumentBookmarks, ToggleRemovesMarksThatEditsBroughtTogether)
{
    Document document;
    document.setContent(QStringLiteral("a\nb\nc"));
    // Line numbers below one are dropped, so 0 and -4 leave no mark.
    document.bookmarks().setLines({2, 3, 0, -4});
    EXPECT_EQ(document.bookmarks().lines(), (Lines{2, 3}));
    ASSERT_TRUE(document.textStorage()->replace({2, 2}, QString()).has_value()); // "b\n" goes
    EXPECT_EQ(document.bookmarks().lines(), (Lines{2}));
    // One toggle has to clear the line. If two marks were still stored there, one would survive.
    document.bookmarks().toggle(2);
    EXPECT_TRUE(document.bookmarks().isEmpty());
}

TEST(DocumentBookmarks, LinesPastTheTextAndANewTextKeepTheirNumbers)
{
    Document document;
    document.setContent(QStringLiteral("a\nb"));
    document.bookmarks().setLines({2, 7});
    EXPECT_EQ(document.bookmarks().lines(), (Lines{2, 7}));
    // Replacing the whole content keeps the numbers as they are, even 7, which lies past the end
    // of both texts.
    document.setContent(QStringLiteral("x\ny\nz\n"));  // read again from the file
    EXPECT_EQ(document.bookmarks().lines(), (Lines{2, 7}));
    // A line inserted at the top moves the mark on 2 to 3, while 7 stays because no line of the
    // text carries it.
    ASSERT_TRUE(document.textStorage()->replace({0, 0}, QStringLiteral("top\n")).has_value());
    EXPECT_EQ(document.bookmarks().lines(), (Lines{3, 7}));
}
