#include "ComparePaneFixture.h"

#include <QImage>
#include <QPainter>

namespace {

QImage renderCodeView(CompareTextPane* pane)
{
    return pane->codeView()->grab().toImage();
}

// The middle of display row r, right of any short text.
QColor rowPixel(CompareTextPane* pane, const QImage& image, qsizetype r)
{
    const int y = int(6 + 20 * r + 10 - pane->scrollOffset());
    return image.pixelColor(image.width() / 2, y);
}

} // namespace

TEST_F(ComparePaneFixture, RowColoursFollowTheKindAndTheSide)
{
    // Rows: equal, delete, insert-free replace, insert.
    const DiffResult diff = compare(QStringLiteral("same\ngone\nold\nend"), QStringLiteral("same\nnew\nend\nadded"));
    ASSERT_EQ(diff.rows.size(), 5u);
    std::vector<DiffKind> kinds;
    for (const DiffRow& row : diff.rows)
        kinds.push_back(row.kind);

    const QColor none;
    for (qsizetype r = 0; r < qsizetype(diff.rows.size()); ++r) {
        SCOPED_TRACE(r);
        const DiffKind kind = diff.rows[std::size_t(r)].kind;
        struct Expect {
            QColor leftText, leftNumber, rightText, rightNumber;
        };
        Expect expect;
        switch (kind) {
        case DiffKind::equal:
            expect = {none, none, none, none};
            break;
        case DiffKind::insert:
            expect = {theme.fillerBackground, none, theme.insertBackground, theme.insertLineNumberBackground};
            break;
        case DiffKind::delete_:
            expect = {theme.deleteBackground, theme.deleteLineNumberBackground, theme.fillerBackground, none};
            break;
        case DiffKind::replace:
            expect = {theme.changeBackground, theme.changeLineNumberBackground, theme.changeBackground,
                      theme.changeLineNumberBackground};
            break;
        }
        EXPECT_EQ(left->rowColorsForTesting()[std::size_t(r)], expect.leftText);
        EXPECT_EQ(left->lineNumberColorsForTesting()[std::size_t(r)], expect.leftNumber);
        EXPECT_EQ(right->rowColorsForTesting()[std::size_t(r)], expect.rightText);
        EXPECT_EQ(right->lineNumberColorsForTesting()[std::size_t(r)], expect.rightNumber);
        EXPECT_EQ(left->lineNumberView()->backgrounds[std::size_t(r)], expect.leftNumber);

        // What is drawn is what was computed.
        const QColor leftShown = expect.leftText.isValid() ? expect.leftText : theme.editorBackground;
        const QColor rightShown = expect.rightText.isValid() ? expect.rightText : theme.editorBackground;
        EXPECT_EQ(rowPixel(left, renderCodeView(left), r), leftShown);
        EXPECT_EQ(rowPixel(right, renderCodeView(right), r), rightShown);
    }
}

TEST_F(ComparePaneFixture, TheCurrentHunkIsStrongExceptOnFillerRowsAndMarkedInAccent)
{
    // One insert hunk: the left has only fillers in it.
    const DiffResult diff = compare(QStringLiteral("a\nz"), QStringLiteral("a\nb\nc\nz"));
    ASSERT_EQ(diff.hunks.size(), 1u);
    ASSERT_EQ(diff.hunks[0].kind, DiffKind::insert);

    for (CompareTextPane* pane : {left, right})
        pane->setCurrentHunk(0);
    EXPECT_EQ(right->rowColorsForTesting()[1], theme.insertStrongBackground);
    EXPECT_EQ(right->rowColorsForTesting()[2], theme.insertStrongBackground);
    EXPECT_EQ(left->rowColorsForTesting()[1], theme.fillerBackground);

    const auto leftBlocks = left->hunkBlocksForTesting();
    const auto rightBlocks = right->hunkBlocksForTesting();
    ASSERT_EQ(leftBlocks.size(), 1u);
    EXPECT_EQ(leftBlocks[0], (CompareTextPane::HunkBlock{IndexRange{1, 3}, DiffKind::insert, true, false}));
    EXPECT_EQ(rightBlocks[0], (CompareTextPane::HunkBlock{IndexRange{1, 3}, DiffKind::insert, true, true}));
    EXPECT_EQ(left->borderColorForTesting(leftBlocks[0]), theme.accent);

    // Bars: along the hunk in the left column, 4 wide when current; none on the right.
    ASSERT_EQ(left->lineNumberView()->hunkBars.size(), 1u);
    EXPECT_EQ(left->lineNumberView()->hunkBars[0].color, theme.accent);
    EXPECT_TRUE(left->lineNumberView()->hunkBars[0].current);
    EXPECT_TRUE(right->lineNumberView()->hunkBars.empty());
    // The right pane's bar sits at the right edge of its text area.
    const QImage image = renderCodeView(right);
    EXPECT_EQ(image.pixelColor(image.width() - 2, 6 + 20 + 10), theme.accent);
    EXPECT_EQ(image.pixelColor(image.width() - 4, 6 + 20 + 10), theme.accent);

    for (CompareTextPane* pane : {left, right})
        pane->setCurrentHunk(std::nullopt);
    EXPECT_EQ(right->rowColorsForTesting()[1], theme.insertBackground);
    const auto normal = right->hunkBlocksForTesting()[0];
    EXPECT_FALSE(normal.current);
    EXPECT_EQ(right->borderColorForTesting(normal), blendedColor(theme.insertStrongBackground, 0.24, Qt::black, {}));
    EXPECT_EQ(left->borderColorForTesting(left->hunkBlocksForTesting()[0]),
              blendedColor(theme.fillerBackground, 0.14, Qt::black, {}));
}

TEST_F(ComparePaneFixture, HunkMarkBlendsDependOnThePalette)
{
    const CompareTheme dark = CompareTheme::dark();
    left->setTheme(dark);
    compare(QStringLiteral("a\nb\nc"), QStringLiteral("a\nc"));
    const auto block = left->hunkBlocksForTesting().at(0);
    EXPECT_TRUE(block.hasContent);
    EXPECT_EQ(left->borderColorForTesting(block), blendedColor(dark.deleteStrongBackground, 0.38, Qt::white, {}));
}

TEST_F(ComparePaneFixture, HunksOutsideTheDisplayGetNoMarks)
{
    compare(QStringLiteral("a\nb"), QStringLiteral("a\nc"));
    DiffResult diff = left->document().diff();
    diff.hunks.push_back(DiffHunk{1, DiffKind::replace, IndexRange{10, 12}, IndexRange{10, 12}, IndexRange{10, 12}});
    diff.hunks.push_back(DiffHunk{2, DiffKind::replace, IndexRange{-3, -1}, IndexRange{}, IndexRange{}});
    left->document().applyDiff(diff, DiffSide::left);
    left->syncFromDocument(true);
    EXPECT_EQ(left->hunkBlocksForTesting().size(), 1u);
    EXPECT_EQ(left->rowColorsForTesting().size(), std::size_t(left->document().displayLineCount()));
}

TEST_F(ComparePaneFixture, IntralineSpansOfThisSideShowAndSearchMatchesOverrideThem)
{
    compare(QStringLiteral("keep\nhello world"), QStringLiteral("keep\nhello there"));
    const DiffResult& diff = left->document().diff();
    ASSERT_FALSE(diff.intraline.empty());

    for (CompareTextPane* pane : {left, right}) {
        const auto overlays = pane->highlightOverlaysForTesting();
        ASSERT_FALSE(overlays.empty());
        const UnitRange row = pane->document().lineRanges()[1];
        for (const auto& overlay : overlays) {
            EXPECT_EQ(overlay.style.background, theme.changeIntralineBackground);
            EXPECT_GE(overlay.range.location, row.location + 6);
            EXPECT_LE(overlay.range.end(), row.end());
        }
    }

    // "hello world": the changed span covers "world"; a match over it wins.
    left->updateSearch(QStringLiteral("wor"), false, false);
    const auto overlays = left->highlightOverlaysForTesting();
    const auto match = std::find_if(overlays.begin(), overlays.end(),
                                    [](const auto& o) { return o.range == Platform::TextRange{11, 3}; });
    ASSERT_NE(match, overlays.end());
    EXPECT_EQ(match->style.background, theme.searchCurrentBackground);

    left->clearSearch();
    for (const auto& overlay : left->highlightOverlaysForTesting())
        EXPECT_EQ(overlay.style.background, theme.changeIntralineBackground);
}

TEST_F(ComparePaneFixture, SpansThatDoNotFitTheirRowAreSkipped)
{
    compare(QStringLiteral("abc"), QStringLiteral("abd"));
    DiffResult diff = left->document().diff();
    diff.intraline = {
        IntralineSpan{DiffSide::right, 0, 0, 1},  // the other side
        IntralineSpan{DiffSide::left, 0, 1, 0},   // empty
        IntralineSpan{DiffSide::left, 0, 2, 2},   // past the row's end
        IntralineSpan{DiffSide::left, 5, 0, 1},   // no such row
        IntralineSpan{DiffSide::left, 0, 0, 1},   // shown
    };
    left->document().applyDiff(diff, DiffSide::left);
    left->syncFromDocument(true);
    const auto overlays = left->highlightOverlaysForTesting();
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0].range, (Platform::TextRange{0, 1}));
}

TEST_F(ComparePaneFixture, SyntaxColoursAreTheTokensOwnAndEachPaneRemovesOnlyItsOwn)
{
    compare(QStringLiteral("int x = 1;"), QStringLiteral("int y = 2;"));
    CompareTheme noKeyword = theme;
    noKeyword.syntax.remove(QStringLiteral("keyword"));
    right->setTheme(noKeyword);

    const std::vector<CompareSyntaxToken> tokens{
        {UnitRange{0, 3}, QStringLiteral("keyword")},
        {UnitRange{8, 1}, QStringLiteral("number")},
        {UnitRange{-1, 2}, QStringLiteral("keyword")},                  // negative
        {UnitRange{UnitRange::notFound, 0}, QStringLiteral("keyword")},  // no place
        {UnitRange{9, 5}, QStringLiteral("keyword")},                   // past the end
    };
    left->applySyntaxTokens(tokens);
    right->applySyntaxTokens(tokens);
    const auto leftColours = left->syntaxOverlaysForTesting();
    ASSERT_EQ(leftColours.size(), 2u);
    EXPECT_EQ(leftColours[0].style.foreground, theme.syntax.value(QStringLiteral("keyword")));
    EXPECT_EQ(leftColours[1].style.foreground, theme.syntax.value(QStringLiteral("number")));
    EXPECT_EQ(right->syntaxOverlaysForTesting()[0].style.foreground, noKeyword.syntax.value(QStringLiteral("foreground")));

    left->clearSyntaxColors();
    EXPECT_TRUE(left->syntaxOverlaysForTesting().empty());
    EXPECT_EQ(right->syntaxOverlaysForTesting().size(), 2u);
    // Syntax colours and backgrounds live apart: clearing one leaves the other.
    EXPECT_FALSE(left->highlightOverlaysForTesting().empty());

    right->setSyntaxEnabled(false);
    right->applySyntaxTokens({});
    EXPECT_EQ(right->syntaxOverlaysForTesting().size(), 2u);
}

TEST_F(ComparePaneFixture, SyntaxColoursAreSkippedPastTwoMillionUnits)
{
    // 2,000 rows of 999 units plus their separators: 1,999,999 units; the last
    // row takes one or two more.
    const QString row(999, QLatin1Char('a'));
    QStringList rows(2000, row);
    const std::vector<CompareSyntaxToken> first{{UnitRange{0, 3}, QStringLiteral("keyword")}};
    const std::vector<CompareSyntaxToken> second{{UnitRange{10, 3}, QStringLiteral("string")}};

    rows.last() += QLatin1Char('b');
    left->load(compareFile(rows.join(QLatin1Char('\n'))));
    ASSERT_EQ(left->codeView()->textStorage()->length(), 2'000'000);
    left->applySyntaxTokens(first);
    EXPECT_EQ(left->syntaxOverlaysForTesting().size(), 1u);

    // One more unit: the colours laid before stay as they are.
    left->codeView()->setSelectedRange(Platform::TextRange{2'000'000, 0});
    left->codeView()->insertText(QStringLiteral("c"));
    ASSERT_EQ(left->codeView()->textStorage()->length(), 2'000'001);
    left->applySyntaxTokens(second);
    const auto kept = left->syntaxOverlaysForTesting();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].range, (Platform::TextRange{0, 3}));
}
