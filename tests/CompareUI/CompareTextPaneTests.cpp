/*
 * Checks what a compare pane shows after its content, theme or focus changes. A comparison aligns
 * both sides into equally many display rows, with fillers where one side has no line, and the pane
 * derives its text, number column, colours and content size from them. Loading and clearing start
 * afresh and drop the scroll position and search, whereas a resync after realigning keeps the
 * caret and visible area. Several tests empty the delegate logs after their setup, because the
 * setup itself can report.
 */
#include "ComparePaneFixture.h"

#include <QApplication>
#include <QFontMetricsF>

using Numbers = std::vector<std::optional<qsizetype>>;

namespace {

// Builds the expected number column from the diff itself, independently of the pane. Engine lines
// count from 0 and shown numbers from 1; a row without a line on this side gets no number. For "a
// c d" against "a b1 b2 c d" the left column is 1, none, none, 2, 3.
Numbers expectedNumbers(const DiffResult& diff, DiffSide side)
{
    Numbers numbers;
    for (const DiffRow& row : diff.rows) {
        const auto line = side == DiffSide::left ? row.leftLine : row.rightLine;
        numbers.push_back(line ? std::optional<qsizetype>(*line + 1) : std::nullopt);
    }
    return numbers;
}

} // namespace

TEST_F(ComparePaneFixture, RowsLieWhereTheEngineRowsAreInBothPanesAndTheirColumns)
{
    struct Case {
        const char* name;
        QString left;
        QString right;
    };
    // These shapes need fillers on the left, on the right, after a replacement of uneven length,
    // and on a side with no text at all.
    const Case cases[] = {
        {"insert only", QStringLiteral("a\nc\nd"), QStringLiteral("a\nb1\nb2\nc\nd")},
        {"delete only", QStringLiteral("a\nb\nc\nd"), QStringLiteral("a\nd")},
        {"replace then insert", QStringLiteral("a\nb\nz"), QStringLiteral("a\nB\nB2\nz\ntail")},
        {"empty left", QString(), QStringLiteral("x\ny")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiffResult diff = compare(c.left, c.right);
        for (CompareTextPane* pane : {left, right}) {
            const qsizetype rows = qsizetype(diff.rows.size());
            // Equal row counts on both sides are what lets one offset serve both panes. It is an
            // ASSERT because the loop below indexes the line ranges by row.
            ASSERT_EQ(pane->document().displayLineCount(), rows);
            EXPECT_EQ(pane->codeView()->string(), pane->document().displayText());
            EXPECT_EQ(pane->lineNumberView()->numbers, expectedNumbers(diff, pane->side()));
            EXPECT_EQ(pane->codeView()->layoutManager().rowHeight(), 20);
            // Row r starts at 6 + 20·r in the code view and in its column.
            for (qsizetype r = 0; r < rows; ++r) {
                const qsizetype start = pane->document().lineRanges()[std::size_t(r)].location;
                const QRectF caret = pane->codeView()->caretRectForOffset(start);
                // The caret rectangle is relative to the view, so the scroll offset is taken off.
                // At offset 0, row 3 has its top at 66.
                EXPECT_EQ(caret.top(), 6 + 20 * r - pane->scrollOffset()) << r;
                EXPECT_EQ(caret.height(), 20);
            }
            // The column lays out its numbers from its own inset and row height, so both must
            // equal the code view's or the numbers drift away from their lines.
            EXPECT_EQ(pane->lineNumberView()->topInset, 6);
            EXPECT_EQ(pane->lineNumberView()->rowHeight, 20);
        }
    }
}

TEST_F(ComparePaneFixture, ANewPaneShowsOneEmptyRowWithoutNumbers)
{
    CompareTextPane pane(DiffSide::left, theme);
    // Before anything is loaded the column has no entries at all, although the document already
    // counts one row. A cleared pane differs: it has one entry without a number.
    EXPECT_TRUE(pane.lineNumberView()->numbers.empty());
    EXPECT_EQ(pane.document().displayLineCount(), 1);
    EXPECT_EQ(pane.codeView()->string(), u"");
}

TEST_F(ComparePaneFixture, ClearReturnsToOneUnnumberedUncolouredRow)
{
    // The changed rows, the search and the syntax token give the pane colours, bars and overlays,
    // so the checks for emptiness below have something to undo.
    compare(QStringLiteral("a\nb"), QStringLiteral("a\nc\nd"));
    right->updateSearch(QStringLiteral("c"), false, false);
    right->applySyntaxTokens({{UnitRange{0, 1}, QStringLiteral("keyword")}});
    right->clear();
    EXPECT_EQ(right->lineNumberView()->numbers, Numbers{std::nullopt});
    EXPECT_TRUE(right->lineNumberView()->backgrounds.empty());
    EXPECT_TRUE(right->lineNumberView()->hunkBars.empty());
    EXPECT_TRUE(right->rowColorsForTesting().empty());
    EXPECT_TRUE(right->hunkBlocksForTesting().empty());
    EXPECT_TRUE(right->syntaxOverlaysForTesting().empty());
    EXPECT_TRUE(right->highlightOverlaysForTesting().empty());
    EXPECT_EQ(right->searchQuery(), u"");
    EXPECT_EQ(right->searchResultText(), u"0 / 0");
    EXPECT_EQ(right->codeView()->string(), u"");
    EXPECT_TRUE(right->document().isEmpty());
}

TEST_F(ComparePaneFixture, LoadScrollsToTheTopAndResetsTheSearchAndAPendingBurst)
{
    compare(numberedLines(100), numberedLines(100));
    // The query and both switches are moved off their defaults so that a reset can be seen.
    left->updateSearch(QStringLiteral("LINE 9"), true, true);
    left->setScrollOffset(500);
    type(left, QStringLiteral("x"));
    // Kept here because the pane drops its own reference on load, and the cancelled state is read
    // afterwards.
    const auto pending = left->pendingBurstEndForTesting();
    ASSERT_TRUE(pending);
    // Removes what the typing logged, so that the begin and change counts below belong to the load
    // alone.
    leftDelegate.calls.clear();

    left->load(compareFile(numberedLines(100, QStringLiteral("other "))));
    // A burst end left running would fire against text that has been replaced.
    EXPECT_TRUE(pending->isCancelled());
    EXPECT_FALSE(left->pendingBurstEndForTesting());
    EXPECT_EQ(left->scrollOffset(), 0);
    EXPECT_EQ(left->codeView()->horizontalOffset(), 0);
    EXPECT_EQ(left->lineNumberView()->scrollOffset, 0);
    EXPECT_EQ(left->searchQuery(), u"");
    EXPECT_FALSE(left->searchCaseSensitive());
    EXPECT_FALSE(left->searchWholeWord());
    EXPECT_TRUE(left->searchMatches().empty());
    // Going from 500 back to the top is reported, unlike a setScrollOffset call. The exact number
    // of reports is left open.
    EXPECT_GE(leftDelegate.count("scroll"), 1);
    // The pane's own replacements are no edits.
    EXPECT_EQ(leftDelegate.count("begin"), 0);
    EXPECT_EQ(leftDelegate.count("change"), 0);
    EXPECT_FALSE(left->document().isModified());
}

TEST_F(ComparePaneFixture, ResyncKeepsTheCaretOnItsSourceLineAndTheVisibleArea)
{
    compare(numberedLines(60), numberedLines(60));
    left->setScrollOffset(200);
    left->moveCursor(30, 4, false);  // "line 30", after "line"
    const qreal visibleTop = left->scrollOffset();

    // Three lines appear on the right above the caret: the left gets fillers.
    QStringList lines = right->document().sourceLines().toStringList();
    lines.insert(5, QStringLiteral("new a"));
    lines.insert(5, QStringLiteral("new b"));
    lines.insert(5, QStringLiteral("new c"));
    right->load(compareFile(lines.join(QLatin1Char('\n'))));
    // The new right text reaches the left pane through this step; the left side itself is never
    // reloaded.
    realign();

    EXPECT_EQ(left->document().displayRow(30), 33);
    EXPECT_EQ(left->cursorSourcePosition().sourceLine, 30);
    EXPECT_EQ(left->cursorSourcePosition().displayRow, 33);
    EXPECT_EQ(left->cursorSourcePosition().column, 4);
    EXPECT_EQ(left->scrollOffset(), visibleTop);

    // On a filler row the caret keeps its display row.
    left->moveCursor(6, 0, false);
    // The fillers occupy rows 5 to 7. Were row 6 a real line, the caret would follow that line and
    // the case below would not be exercised.
    ASSERT_FALSE(left->document().sourceLine(6));
    // Dropping the three added lines removes the fillers too, so the caret's old row now holds a
    // real line.
    right->load(compareFile(numberedLines(60)));
    realign();
    EXPECT_EQ(left->cursorSourcePosition().displayRow, 6);
    EXPECT_EQ(left->scrollOffset(), visibleTop);
}

TEST_F(ComparePaneFixture, ResyncOfATextAlreadyShownTouchesNeitherTextNorCaret)
{
    compare(QStringLiteral("abc\ndef"), QStringLiteral("abc\ndef"));
    // Selects the "e" of "def"; replacing the text, even with an equal one, could lose such a
    // selection.
    left->codeView()->setSelectedRange(Platform::TextRange{5, 1});
    // Forgets any report caused by setting the selection above.
    leftDelegate.calls.clear();
    left->syncFromDocument(true);
    EXPECT_EQ(left->codeView()->selectedRange(), (Platform::TextRange{5, 1}));
    EXPECT_EQ(leftDelegate.count("selection"), 0);
}

TEST_F(ComparePaneFixture, ContentSizeFollowsRowsAndTheLongestLines)
{
    compare(numberedLines(100), QStringLiteral("x"));
    // 100 rows give 2000, the insets above and below 12, and 4 more are added: 2016.
    EXPECT_EQ(left->contentSizeForTesting().height(), 20 * 100 + 2 * 6 + 4);

    const QString longLine(300, QLatin1Char('w'));
    left->load(compareFile(QStringLiteral("short\n") + longLine + QStringLiteral("\nmid line")));
    // Measured with the layout's own font, so the expected width holds whichever font the platform
    // supplies.
    const qreal advance = QFontMetricsF(left->codeView()->layoutManager().font()).horizontalAdvance(longLine);
    EXPECT_EQ(left->measureContentWidthForTesting(), advance + 2 * 8 + 16);
    // The measured width may be fractional; the content size rounds it up so that the end of the
    // longest line is not cut off.
    EXPECT_EQ(left->contentSizeForTesting().width(), std::ceil(advance + 2 * 8 + 16));

    // An empty side still has one row's worth, and never less than the view.
    right->load(compareFile(QString()));
    // 20 + 2 · 6 + 4 = 36, the height of a single row.
    EXPECT_GE(right->contentSizeForTesting().height(), 36);
    EXPECT_GE(right->contentSizeForTesting().height(), right->codeView()->height());
}

TEST_F(ComparePaneFixture, FocusIsReportedOnceWhenTheCodeViewTakesIt)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Coming to the front again gives the focus back without a report.
    leftDelegate.calls.clear();
    rightDelegate.calls.clear();
    // The right pane goes first so that left->focus() is a real change of focus. This call is also
    // the first of the two reports expected from the right pane at the end.
    right->focus();
    left->focus();
    EXPECT_TRUE(left->codeView()->hasFocus());
    EXPECT_EQ(leftDelegate.count("focus"), 1);
    left->focus();  // already focused
    EXPECT_EQ(leftDelegate.count("focus"), 1);
    right->focus();
    EXPECT_EQ(rightDelegate.count("focus"), 2);
    EXPECT_EQ(leftDelegate.count("focus"), 1);

    // A pane outside a shown window takes no focus and reports none.
    CompareTextPane hidden(DiffSide::left, theme);
    RecordingDelegate delegate;
    hidden.setDelegate(&delegate);
    hidden.focus();
    EXPECT_EQ(delegate.count("focus"), 0);
}

TEST_F(ComparePaneFixture, ThemeIsAppliedToTheViewAndItsColumnAtOnce)
{
    compare(QStringLiteral("a\nb"), QStringLiteral("a\nc"));
    const CompareTheme dark = CompareTheme::dark();
    left->setTheme(dark);
    EXPECT_TRUE(left->theme().isDark);
    EXPECT_EQ(left->codeView()->backgroundColor(), dark.editorBackground);
    EXPECT_EQ(left->codeView()->textColor(), dark.editorText);
    EXPECT_EQ(left->codeView()->insertionPointColor(), dark.textPrimary);
    EXPECT_EQ(left->codeView()->selectionColor(), dark.selectionBackground);
    EXPECT_EQ(left->lineNumberView()->theme.lineNumberText, dark.lineNumberText);
    // Row 1 is the changed line. Its colour was computed under the old theme, so setTheme has to
    // recompute row colours without a new comparison.
    EXPECT_EQ(left->rowColorsForTesting()[1], dark.changeBackground);
    // The row height does not depend on the theme, so panes with different themes still line up.
    EXPECT_EQ(left->codeView()->layoutManager().rowHeight(), 20);
    // The other pane keeps its own copy.
    EXPECT_FALSE(right->theme().isDark);
    EXPECT_EQ(right->rowColorsForTesting()[1], theme.changeBackground);
}

TEST_F(ComparePaneFixture, ShorterContentPullsTheVisibleAreaBackInside)
{
    compare(numberedLines(200), numberedLines(200));
    left->setScrollOffset(2000);
    // Makes sure the pane really was scrolled, or the return to 0 would prove nothing.
    ASSERT_EQ(left->scrollOffset(), 2000);
    left->clear();
    // One row leaves no room to scroll, so the offset is pulled back to 0 and the number column
    // has to follow.
    EXPECT_EQ(left->scrollOffset(), 0);
    EXPECT_EQ(left->lineNumberView()->scrollOffset, 0);
}
