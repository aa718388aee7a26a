/*
 * Drives a pair of compare panes and checks how the scroll offset, visible rows, cursor and search
 * selection move together. A wheel turn, a scroller action or scrollToRow is reported to the
 * pane's delegate, whose onScroll callback copies the offset to the other pane through
 * setScrollOffset. That setter reports nothing, which keeps a scroll from echoing back to the pane
 * it came from. The search and caret tests use the plain fixture without this link. The arithmetic
 * relies on rows 20 pixels high below a 6 pixel inset.
 */
#include "ComparePaneFixture.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

class ScrollingTest : public ComparePaneFixture {
protected:
    ScrollingTest()
    {
        // Identical texts need no fillers, so display row and source line are the same number
        // here, and valid rows run from 0 to 199.
        compare(numberedLines(200), numberedLines(200));
        // The owner keeps the panes together as the compare window does.
        leftDelegate.onScroll = [this](CompareTextPane* pane) { right->setScrollOffset(pane->scrollOffset()); };
        rightDelegate.onScroll = [this](CompareTextPane* pane) { left->setScrollOffset(pane->scrollOffset()); };
        // Loading can report scrolls of its own, so both logs are emptied last; the tests compare
        // exact counts.
        leftDelegate.calls.clear();
        rightDelegate.calls.clear();
    }

    // Sends the event straight to the code view and returns after it has been handled, so results
    // can be checked at once. Angles are in Qt's eighths of a degree: -120 is one notch toward the
    // end of the text. The pixel delta stays null, as with a plain mouse wheel, leaving the angle
    // to carry the movement.
    void wheel(CompareTextPane* pane, int angle)
    {
        QWidget* view = pane->codeView();
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }
};

} // namespace

TEST_F(ScrollingTest, ScrollingOnePaneMovesTheOtherWithoutAnEcho)
{
    wheel(left, -120);
    // The left pane reports the user's scroll and the callback moves the right one. A report from
    // the right here would mean that setScrollOffset echoes.
    EXPECT_EQ(leftDelegate.count("scroll"), 1);
    EXPECT_EQ(rightDelegate.count("scroll"), 0);
    EXPECT_GT(left->scrollOffset(), 0);
    EXPECT_EQ(right->scrollOffset(), left->scrollOffset());
    // The number column holds its own copy of the offset, so a pane must update it on both paths:
    // when scrolled by the user and when set by the owner.
    EXPECT_EQ(right->lineNumberView()->scrollOffset, left->scrollOffset());
    EXPECT_EQ(left->lineNumberView()->scrollOffset, left->scrollOffset());

    // Dragging the right pane's scroller reports once, from the right.
    auto* scroller = right->findChild<QScrollBar*>();
    ASSERT_TRUE(scroller);
    // findChild may return the horizontal bar, so the vertical one is picked by its orientation.
    auto scrollers = right->findChildren<QScrollBar*>();
    const auto vertical = std::find_if(scrollers.begin(), scrollers.end(),
                                       [](QScrollBar* s) { return s->orientation() == Qt::Vertical; });
    ASSERT_NE(vertical, scrollers.end());
    EXPECT_TRUE((*vertical)->isVisible());
    (*vertical)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The left count is still the 1 from the wheel: following the right pane added no report.
    EXPECT_EQ(rightDelegate.count("scroll"), 1);
    EXPECT_EQ(leftDelegate.count("scroll"), 1);
    EXPECT_EQ(left->scrollOffset(), right->scrollOffset());
}

TEST_F(ScrollingTest, SetScrollOffsetIgnoresHalfAPixelAndClampsToTheTop)
{
    // A change of exactly half a pixel is still ignored, so the threshold is inclusive. Likewise
    // 100.4 is 0.4 away from 100 and leaves the offset alone.
    left->setScrollOffset(0.5);
    EXPECT_EQ(left->scrollOffset(), 0);
    left->setScrollOffset(100);
    EXPECT_EQ(left->scrollOffset(), 100);
    left->setScrollOffset(100.4);
    EXPECT_EQ(left->scrollOffset(), 100);
    left->setScrollOffset(-30);
    EXPECT_EQ(left->scrollOffset(), 0);
    left->setScrollOffset(1e9);  // the content's end
    // The largest offset puts the content's last pixel at the bottom edge of the view.
    EXPECT_EQ(left->scrollOffset(), left->contentSizeForTesting().height() - left->codeView()->height());
    // None of the calls above reported, whether ignored, applied or clamped.
    EXPECT_EQ(leftDelegate.count("scroll"), 0);
    EXPECT_EQ(left->lineNumberView()->scrollOffset, left->scrollOffset());
}

TEST_F(ScrollingTest, ScrollingToARowShowsItAndReportsOnce)
{
    // Rows outside the document are ignored rather than clamped to the nearest row, and nothing is
    // reported.
    left->scrollToRow(200);  // one past the last row
    left->scrollToRow(-1);
    EXPECT_TRUE(leftDelegate.calls.empty());

    // Unlike setScrollOffset this does report, which is how the right pane comes along.
    left->scrollToRow(150);
    const IndexRange visible = left->visibleRowRange();
    EXPECT_TRUE(visible.contains(150));
    EXPECT_EQ(leftDelegate.count("scroll"), 1);
    EXPECT_EQ(right->scrollOffset(), left->scrollOffset());

    left->scrollToRow(150);  // already there: still one report
    EXPECT_EQ(leftDelegate.count("scroll"), 2);
}

TEST_F(ScrollingTest, VisibleRowsFollowTheOffset)
{
    const qreal height = left->codeView()->height();
    // The range is half-open, hence the + 1 after capping the last row at 199. With a height of
    // 400, (400 - 6) / 20 = 19.7 rounds up to 20 and the upper bound is 21. Row 20 starts at 406,
    // so the range may include a row just below the view.
    EXPECT_EQ(left->visibleRowRange(),
              (IndexRange{0, std::min<qsizetype>(199, qsizetype(std::ceil((height - 6) / 20))) + 1}));
    // 406 = 6 + 20 · 20, so the inset has to be scrolled away as well before row 20 touches the
    // top.
    left->setScrollOffset(406);  // row 20 at the top
    EXPECT_EQ(left->visibleRowRange().lowerBound, 20);
    EXPECT_EQ(left->visibleRowRange().upperBound, qsizetype(std::ceil((406 + height - 6) / 20)) + 1);
}

TEST_F(ScrollingTest, MovingTheCursorClampsTheColumnAndReportsTheSelection)
{
    // Row 200 does not exist, so neither a selection nor a scroll is reported.
    left->moveCursor(200, 0, true);
    EXPECT_TRUE(leftDelegate.calls.empty());

    // Column 999 is cut back to the end of the line, leaving an empty selection there. The last
    // argument asks for the row to be brought into view, which accounts for the single scroll
    // report; the selection is reported after it.
    left->moveCursor(120, 999, true);
    const UnitRange row = left->document().lineRanges()[120];
    EXPECT_EQ(left->codeView()->selectedRange(), (Platform::TextRange{row.end(), 0}));
    EXPECT_TRUE(left->visibleRowRange().contains(120));
    EXPECT_EQ(leftDelegate.calls.back(), "selection");
    EXPECT_EQ(leftDelegate.count("scroll"), 1);
}

TEST_F(ComparePaneFixture, SearchFindsLiteralTextAndWholeAsciiWords)
{
    struct Case {
        const char* name;
        QString text;
        QString query;
        bool caseSensitive;
        bool wholeWord;
        // Location and length of each expected match in the displayed text, in order.
        std::vector<Platform::TextRange> matches;
    };
    const Case cases[] = {
        {"dot is literal", QStringLiteral("axb a.b"), QStringLiteral("a.b"), false, false, {{4, 3}}},
        {"whole words on ASCII word characters",
         QStringLiteral("foo-bar \u00e9foo foo_bar foo1"),
         QStringLiteral("foo"),
         false,
         true,
         {{0, 3}, {9, 3}}},
        {"case folded", QStringLiteral("FOO foo Foo"), QStringLiteral("Foo"), false, false, {{0, 3}, {4, 3}, {8, 3}}},
        {"case kept", QStringLiteral("FOO foo Foo"), QStringLiteral("Foo"), true, false, {{8, 3}}},
        {"not across fillers", QStringLiteral("ab\ncd"), QStringLiteral("b\nc"), false, false, {{1, 3}}},
        {"brackets literal", QStringLiteral("f(x) f(y)"), QStringLiteral("(y)"), false, false, {{6, 3}}},
        {"none", QStringLiteral("abc"), QStringLiteral("zz"), false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading also resets the search, so no case sees the matches of the one before.
        left->load(compareFile(c.text));
        const auto result = left->updateSearch(c.query, c.caseSensitive, c.wholeWord);
        EXPECT_EQ(left->searchMatches(), c.matches);
        EXPECT_EQ(result.count, qsizetype(c.matches.size()));
        // The reported index counts from 1, and 0 stands for no match.
        EXPECT_EQ(result.index, c.matches.empty() ? 0 : 1);
        // front() on an empty vector is undefined, so the selection is looked at only when a match
        // is expected.
        if (!c.matches.empty()) {
            EXPECT_EQ(left->codeView()->selectedRange(), c.matches.front());
        }
    }
}

TEST_F(ComparePaneFixture, FindingWrapsAndMarksTheCurrentMatch)
{
    left->load(compareFile(QStringLiteral("one x two x three x")));
    EXPECT_EQ(left->updateSearch(QStringLiteral("x"), false, false), (CompareTextPane::SearchResult{3, 1}));
    EXPECT_EQ(left->searchResultText(), u"1 / 3");

    // Looks for an overlay with exactly this range. Without one the result is an invalid colour,
    // which differs from the theme's colours, so a missing overlay fails the comparison.
    const auto currentBackground = [&](Platform::TextRange range) {
        for (const auto& overlay : left->highlightOverlaysForTesting())
            if (overlay.range == range)
                return overlay.style.background;
        return QColor();
    };
    EXPECT_EQ(currentBackground(left->searchMatches()[0]), theme.searchCurrentBackground);
    EXPECT_EQ(currentBackground(left->searchMatches()[1]), theme.searchMatchBackground);

    // Stepping back from the first match wraps to the last. searchIndex() counts from 0 while the
    // result text counts from 1, so index 2 reads "3 / 3".
    left->findPrevious();
    EXPECT_EQ(left->searchIndex(), 2);
    EXPECT_EQ(left->searchResultText(), u"3 / 3");
    EXPECT_EQ(currentBackground(left->searchMatches()[2]), theme.searchCurrentBackground);
    // The match left behind must fall back to the ordinary colour, or two matches would look
    // current.
    EXPECT_EQ(currentBackground(left->searchMatches()[0]), theme.searchMatchBackground);
    left->findNext();
    EXPECT_EQ(left->searchIndex(), 0);
    EXPECT_EQ(left->codeView()->selectedRange(), left->searchMatches()[0]);

    // An empty query finds nothing and leaves no match colours.
    EXPECT_EQ(left->updateSearch(QString(), false, false), (CompareTextPane::SearchResult{0, 0}));
    EXPECT_TRUE(left->highlightOverlaysForTesting().empty());
    EXPECT_EQ(left->searchResultText(), u"0 / 0");
    // With no matches there is nothing to wrap around, so stepping either way must leave the index
    // at 0.
    left->findNext();
    left->findPrevious();
    EXPECT_EQ(left->searchIndex(), 0);
}

TEST_F(ComparePaneFixture, TheCaretIsKeptInViewWithTheLineStartsMargin)
{
    const QString wide(400, QLatin1Char('w'));
    compare(wide + QStringLiteral("\n") + numberedLines(100), QStringLiteral("x"));
    // Sets the caret without asking for it to be shown; the later calls pass true to bring it into
    // view.
    left->moveCursor(0, 0, false);
    left->codeView()->moveToEndOfParagraph();  // the caret follows to the wide line's end
    EXPECT_GT(left->codeView()->horizontalOffset(), 0);
    left->moveCursor(0, 0, true);
    // The offset has to return to exactly 0. Stopping as soon as the caret is visible would leave
    // the margin before the line start cut off.
    EXPECT_EQ(left->codeView()->horizontalOffset(), 0);

    left->moveCursor(100, 0, true);
    EXPECT_TRUE(left->visibleRowRange().contains(100));
    // The same holds vertically: going to row 0 also brings back the inset above it.
    left->moveCursor(0, 0, true);
    EXPECT_EQ(left->scrollOffset(), 0);
}
