// Line numbers, hints, invisibles, brackets and extra-selection backgrounds of
// the editor text view.

#include <tests/support/EventWait.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include "EditorViewFixture.h"
#include <Korvex/Editor/SystemColors.h>

#include <QRawFont>

using Platform::TextRange;

class EditorTextViewDecorations : public EditorViewTest {
protected:
    void SetUp() override
    {
        EditorViewTest::SetUp();
        showLineNumbers();
    }

    void scrollToLine(qsizetype line)
    {
        view->setContentOffset(view->layoutManager().yForLine(line - 1));
        view->updateLineNumberLabels();
    }
    // The number shown beside the row that holds `offset`.
    qsizetype numberBeside(qsizetype offset)
    {
        const qreal top = view->lineRectForLine(view->textStorage()->lineForOffset(offset)).top();
        for (const DecorationLabel& label : view->numberLabels()) {
            if (!label.hidden && qAbs(label.frame.top() - top) < 0.5)
                return label.text.section(u' ', -1).toLongLong();
        }
        return -1;
    }
};

TEST_F(EditorTextViewDecorations, LineStartsAndLabelsOfALongDocument)
{
    setText(numberedRows(3000, false));
    view->rebuildLineStarts();
    const std::vector<qsizetype> starts = view->lineStarts();
    ASSERT_EQ(starts.size(), 3000u);
    EXPECT_EQ(view->lineIndex(starts[1499]), 1499);
    EXPECT_EQ(view->lineIndex(starts[1499] - 1), 1498);
    EXPECT_EQ(view->lineIndex(text().size()), 2999);

    std::vector<qsizetype> shown = view->visibleLineNumbersForTesting();
    ASSERT_GT(shown.size(), 10u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], qsizetype(i + 1));

    scrollToLine(1500);
    shown = view->visibleLineNumbersForTesting();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.front() == 1500 || shown.front() == 1499) << shown.front();
    EXPECT_LE(shown.size(), 300u);
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], shown[i - 1] + 1);
}

TEST_F(EditorTextViewDecorations, LineCountFollowsTheLastLineFeed)
{
    const struct {
        const char* text;
        std::size_t lines;
    } cases[] = {{"", 1}, {"a", 1}, {"a\n", 2}, {"\n\n", 3}, {"a\nb", 2}};
    for (const auto& c : cases) {
        setText(QString::fromUtf8(c.text));
        view->rebuildLineStarts();
        EXPECT_EQ(view->lineStarts().size(), c.lines) << c.text;
        EXPECT_EQ(view->visibleLineNumbersForTesting().size(), c.lines) << c.text;
    }
}

TEST_F(EditorTextViewDecorations, InsertingAndDeletingLinesRenumbersAndUndoRestores)
{
    setText(numberedRows(80, true));
    scrollToLine(30);
    const qsizetype row40 = text().indexOf(QStringLiteral("row 40\n"));
    EXPECT_EQ(numberBeside(row40), 40);

    // A line break near the top of the document, typed.
    view->setSelectedRange(TextRange{3, 0});
    key(Qt::Key_Return);
    view->updateLineNumberLabels();
    EXPECT_EQ(numberBeside(row40 + 1), 41);

    key(Qt::Key_Z, Qt::ControlModifier);
    view->updateLineNumberLabels();
    EXPECT_EQ(numberBeside(row40), 40);

    // Two whole lines deleted.
    view->setSelectedRange(TextRange{0, text().indexOf(QStringLiteral("row 3\n"))});
    key(Qt::Key_Backspace);
    view->repaint(); // painting places labels that went stale
    EXPECT_EQ(numberBeside(text().indexOf(QStringLiteral("row 40\n"))), 38);
}

// The line numbers stay right after every edit, also where the controller
// leaves the line starts alone (texts above 1,000,000 units).
TEST_F(EditorTextViewDecorations, NumbersStayRightInATextAboveAMillionUnits)
{
    setText(numberedRows(25000, true, 40));
    ASSERT_GT(text().size(), 1'000'000);
    scrollToLine(20000);
    const auto numberOfRow = [&](int row) { return numberBeside(text().indexOf(QStringLiteral("row %1x").arg(row))); };
    EXPECT_EQ(numberOfRow(20005), 20005);

    view->setSelectedRange(TextRange{0, 0});
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    view->repaint();
    EXPECT_EQ(numberOfRow(20005), 20007);
    EXPECT_EQ(view->lineIndex(text().indexOf(QStringLiteral("row 20005x"))), 20006);

    // Deleting three lines in the middle.
    const qsizetype from = text().indexOf(QStringLiteral("row 100x"));
    view->setSelectedRange(TextRange::fromBounds(from, text().indexOf(QStringLiteral("row 103x"))));
    key(Qt::Key_Delete);
    view->repaint();
    EXPECT_EQ(numberOfRow(20005), 20004);
    EXPECT_EQ(view->lineStarts().size(), 25000u + 2 - 3 + 1);
}

TEST_F(EditorTextViewDecorations, BookmarksAndColours)
{
    setText(numberedRows(20, false));
    view->bookmarkedLines = {7};
    view->updateLineNumberLabels();
    const DecorationLabel& seventh = view->numberLabels()[6];
    EXPECT_EQ(seventh.text, QStringLiteral("● 7"));
    EXPECT_EQ(seventh.textColor, SystemColors::orange());
    EXPECT_EQ(view->visibleLineNumbersForTesting()[6], 7);

    view->setLineNumberColor(QColor(Qt::red));
    EXPECT_EQ(view->numberLabels()[0].textColor, QColor(Qt::red));
    EXPECT_EQ(view->numberLabels()[6].textColor, SystemColors::orange());
    // Numbers sit in the inset, left of the text.
    EXPECT_EQ(view->numberLabels()[0].frame.x(), 4);
    EXPECT_EQ(view->numberLabels()[0].frame.width(), 40);

    view->showsLineNumbers = false;
    view->updateLineNumberLabels();
    EXPECT_TRUE(view->visibleLineNumbersForTesting().empty());
    EXPECT_FALSE(view->numberLabels().empty()); // pooled, only hidden
}

TEST_F(EditorTextViewDecorations, InvisiblesColourRunsUnderlineTabsAndShowDots)
{
    const QString shown = QStringLiteral("a \t b") + QChar(0x00A0) + QStringLiteral("c  d");
    setText(shown);
    view->showsInvisibles = true;
    view->invalidateInvisibleGlyphs();
    EXPECT_EQ(view->lastInvisibleRanges(), (std::vector<TextRange>{{1, 3}, {5, 1}, {7, 2}}));
    EXPECT_EQ(view->lastInvisibleTabRanges(), (std::vector<TextRange>{{1, 3}}));
    // Dots are painted over spaces and no-break spaces, never over the tab;
    // the text and its layout keep their real characters.
    const auto dotInk = [&](qsizetype offset) {
        view->setBackgroundColor(Qt::white);
        view->repaint();
        const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF caret = view->caretRectForOffset(offset);
        const qreal right = view->caretRectForOffset(offset + 1).x();
        // Above the baseline, where no underline is drawn.
        const QRect cell = QRectF(caret.x() + 1, caret.top(), right - caret.x() - 2,
                                  view->layoutManager().baselineOffset())
                               .toAlignedRect();
        int ink = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ink += image.pixelColor(x, y) != QColor(Qt::white);
        return ink;
    };
    if (QRawFont::fromFont(view->font()).supportsCharacter(QChar(0x00B7))) {
        EXPECT_GT(dotInk(1), 0);
        EXPECT_GT(dotInk(5), 0); // no-break space
        EXPECT_GT(dotInk(7), 0);
        EXPECT_EQ(dotInk(2), 0); // the tab
        // A preedit before the spaces moves their dots along.
        view->setSelectedRange(TextRange{7, 0});
        preedit(QStringLiteral("ㄓㄨ"));
        EXPECT_GT(dotInk(7), 0);
        EXPECT_GT(dotInk(8), 0);
        preedit(QString());
    }
    EXPECT_EQ(view->layoutManager().layoutForLine(0)->text(), shown);
    EXPECT_EQ(text(), shown);
    EXPECT_FALSE(undo().canUndo());

    view->showsInvisibles = false;
    view->invalidateInvisibleGlyphs();
    EXPECT_TRUE(view->lastInvisibleRanges().empty());
    EXPECT_EQ(dotInk(7), 0);
}

TEST_F(EditorTextViewDecorations, InvisiblesOfAHugeTextStayNearTheVisibleLines)
{
    setText(numberedRows(60000, true, 2).replace(u'x', u' '));
    ASSERT_GT(text().size(), 500'000);
    view->showsInvisibles = true;
    view->applyInvisibleColors();
    const std::vector<TextRange> runs = view->lastInvisibleRanges();
    ASSERT_FALSE(runs.empty());
    const TextRange visible = view->visibleCharacterRange(0);
    EXPECT_LE(runs.back().end(), visible.end() + 4000);
}

// One minified line of two million units: only the columns in sight are looked at.
TEST_F(EditorTextViewDecorations, InvisiblesOfAHugeLineStayNearTheShownColumns)
{
    setText(QStringLiteral("a = b; ").repeated(300'000));
    view->setWordWrap(false);
    view->showsInvisibles = true;
    view->applyInvisibleColors();
    const std::vector<TextRange> runs = view->lastInvisibleRanges();
    ASSERT_FALSE(runs.empty());
    EXPECT_LE(runs.back().end(), 20'000);
}

TEST_F(EditorTextViewDecorations, BracketPairAtTheCaret)
{
    const struct {
        qsizetype caret;
        qsizetype length;
        std::vector<TextRange> underlined;
    } cases[] = {
        {2, 0, {{1, 1}, {6, 1}}},
        {6, 0, {{3, 1}, {5, 1}}},
        {1, 0, {{1, 1}, {6, 1}}}, // the character after the caret
        {2, 2, {}},               // a selection underlines nothing
    };
    for (const auto& c : cases) {
        setText(QStringLiteral("f(a[1]) x"));
        view->setSelectedRange(TextRange{c.caret, c.length});
        view->applyBracketHighlight();
        EXPECT_EQ(view->lastBracketRanges(), c.underlined) << c.caret;
    }
    setText(QStringLiteral("f(a"), 2);
    view->applyBracketHighlight();
    EXPECT_TRUE(view->lastBracketRanges().empty());
    const std::vector<Platform::Overlay> none = view->layoutManager().overlays(EditorOverlayLayer::brackets);
    EXPECT_TRUE(none.empty());
}

// A partner far away is found off the interface thread and still underlined,
// unless the caret moved on before the answer came.
TEST_F(EditorTextViewDecorations, AFarBracketPartnerArrivesLaterForTheCaretItWasFoundFor)
{
    const QString filler = QStringLiteral("xxxx\n").repeated(200'000);
    setText(QStringLiteral("(") + filler + QStringLiteral(")"), 1);
    view->applyBracketHighlight();
    const std::vector<TextRange> expected{{0, 1}, {1'000'001, 1}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->lastBracketRanges() == expected; }, eventWaitLimitMs));

    view->setSelectedRange(TextRange{1, 0});
    view->applyBracketHighlight();
    view->setSelectedRange(TextRange{3, 0}); // moved before the answer
    QTest::qWait(300);
    QApplication::processEvents();
    EXPECT_TRUE(view->lastBracketRanges().empty());
}

TEST_F(EditorTextViewDecorations, ExtraSelectionBackgroundsMakeNoUndoSteps)
{
    setText(QStringLiteral("abcdef\nabcdef\nabcdef"));
    mouse(QEvent::MouseButtonPress, pointAt(1), Qt::AltModifier);
    mouse(QEvent::MouseMove, pointAt(14 + 4), Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, pointAt(14 + 4), Qt::AltModifier);
    ASSERT_EQ(view->extraSelections().size(), 2u);
    EXPECT_EQ(view->extraSelectionHighlights(), view->extraSelections());
    view->paintExtraSelectionHighlights();
    EXPECT_EQ(view->extraSelectionHighlights(), view->extraSelections());
    EXPECT_FALSE(undo().canUndo());
    view->clearExtraCursors();
    EXPECT_TRUE(view->extraSelectionHighlights().empty());
    EXPECT_FALSE(undo().canUndo());
}

namespace {

// Notes as a language service would hand them over.
struct NoteSource : InlineNoteProvider {
    std::vector<InlineHint> hints;
    std::vector<InlineLens> lenses;
    std::vector<std::size_t> pressed;
    std::vector<InlineHint> inlineHints() const override { return hints; }
    std::vector<InlineLens> inlineLenses() const override { return lenses; }
    void lensPressed(std::size_t index) override { pressed.push_back(index); }
};

} // namespace

TEST_F(EditorTextViewDecorations, InlayHintsAndCodeLenses)
{
    setText(numberedRows(40, false));
    NoteSource notes;
    for (int i = 0; i < 250; ++i)
        notes.hints.push_back(InlineHint{1 + i % 39, QStringLiteral(": int"), i % 2 == 0});
    notes.lenses.push_back(InlineLens{TextRange{10, 3}, QStringLiteral("2 references")});
    view->setInlineNoteProvider(&notes);
    EXPECT_EQ(view->hintLabels().size(), 200u);
    for (const EditorTextView::HintLabel& hint : view->hintLabels())
        EXPECT_EQ(hint.kind, EditorTextView::HintLabel::Kind::InlayHint);

    notes.hints.resize(2);
    notes.lenses = {InlineLens{TextRange{7, 5}, std::nullopt},
                    InlineLens{TextRange{14, 2}, QStringLiteral("run")},
                    InlineLens{TextRange{7, 5}, QStringLiteral("again")}};
    view->updateHintLabels();
    ASSERT_EQ(view->hintLabels().size(), 5u);
    const EditorTextView::HintLabel& padded = view->hintLabels()[0];
    const EditorTextView::HintLabel& tight = view->hintLabels()[1];
    // Each starts its padding after the character before it.
    const qreal advance = QFontMetricsF(view->font()).horizontalAdvance(u'o');
    EXPECT_NEAR(padded.label.frame.x(), view->caretRectForOffset(0).x() + advance + 4, 0.5);
    EXPECT_NEAR(tight.label.frame.x(), view->caretRectForOffset(1).x() + advance + 1, 0.5);
    EXPECT_NEAR(tight.label.backgroundColor.alphaF(), 0.1, 0.005);
    EXPECT_EQ(view->hintLabels()[2].label.text, QStringLiteral("⋯"));
    EXPECT_EQ(view->hintLabels()[3].label.text, QStringLiteral("run"));
    EXPECT_EQ(view->hintLabels()[4].tag, 0); // equal ranges are the same lens

    view->setSelectedRange(TextRange{3, 0});
    mouse(QEvent::MouseButtonPress, view->hintLabels()[4].label.frame.center());
    mouse(QEvent::MouseButtonRelease, view->hintLabels()[4].label.frame.center());
    view->codeLensPressed(1);
    view->codeLensPressed(7); // outside the list: nothing
    EXPECT_EQ(notes.pressed, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(caret(), 3); // the button took the click

    notes.hints.clear();
    notes.lenses.clear();
    view->updateHintLabels();
    EXPECT_TRUE(view->hintLabels().empty());
    view->setInlineNoteProvider(nullptr);
    EXPECT_TRUE(view->hintLabels().empty());
}

TEST_F(EditorTextViewDecorations, AnInlayHintTakesRoomOfItsOwnAndCoversNoCharacter)
{
    const QString line = QStringLiteral("printf(\"%d\\n\", value);\nnext line");
    setText(line);
    const qreal advance = QFontMetricsF(view->font()).horizontalAdvance(u'o');
    const qsizetype format = line.indexOf(u'"');
    const qsizetype value = line.indexOf(QStringLiteral("value"));
    const qsizetype nextLine = line.indexOf(QStringLiteral("next"));
    NoteSource notes;
    notes.hints = {InlineHint{format, QStringLiteral("format:"), false},
                   InlineHint{value, QStringLiteral("arg:"), true},
                   InlineHint{nextLine, QStringLiteral("nowhere:"), false}}; // a line's start has no room
    view->setInlineNoteProvider(&notes);
    ASSERT_EQ(view->hintLabels().size(), 2u);
    const qsizetype anchors[] = {format, value};
    for (std::size_t i = 0; i < 2; ++i) {
        const QRectF frame = view->hintLabels()[i].label.frame;
        const qsizetype anchor = anchors[i];
        // Every character of the line keeps clear of the label: the one before
        // it ends at or before its left edge, the one at its anchor starts at or
        // after its right edge, and the others lie beyond those two.
        EXPECT_GE(frame.left(), view->caretRectForOffset(anchor - 1).x() + advance - 0.5) << i;
        EXPECT_LE(frame.right(), view->caretRectForOffset(anchor).x() + 0.5) << i;
        EXPECT_GT(view->caretRectForOffset(anchor).x() - view->caretRectForOffset(anchor - 1).x(), frame.width() + advance) << i;
    }
    // The line below, whose start got no room, keeps its layout.
    EXPECT_NEAR(view->caretRectForOffset(line.size()).x() - view->caretRectForOffset(nextLine).x(),
                advance * qreal(line.size() - nextLine), 0.5);
    // The text and its history know nothing of it.
    EXPECT_EQ(text(), line);
    EXPECT_FALSE(undo().canUndo());

    // Text typed before the hint's character pushes it along; without notes the room goes.
    view->setSelectedRange(TextRange{2, 0});
    type("ab");
    notes.hints = {InlineHint{format + 2, QStringLiteral("format:"), false}};
    view->updateHintLabels();
    ASSERT_EQ(view->hintLabels().size(), 1u);
    EXPECT_LE(view->hintLabels()[0].label.frame.right(), view->caretRectForOffset(format + 2).x() + 0.5);
    view->setInlineNoteProvider(nullptr);
    EXPECT_NEAR(view->caretRectForOffset(format + 2).x() - view->caretRectForOffset(format + 1).x(), advance, 0.5);
}

// With wrapping, a hinted word may start a row while its room stays at the end
// of the row before: no label is then drawn left of the text, over the margin.
TEST_F(EditorTextViewDecorations, AHintWhoseWordWrapsToARowStartIsNotDrawnLeftOfTheText)
{
    QString line;
    NoteSource notes;
    for (int i = 0; i < 60; ++i) {
        notes.hints.push_back(InlineHint{line.size(), QStringLiteral("p:"), false});
        line += QStringLiteral("word%1 ").arg(i);
    }
    setText(line);
    view->setInlineNoteProvider(&notes);
    ASSERT_GT(view->layoutManager().layoutForLine(0)->lineCount(), 2);
    const qreal textLeft = view->caretRectForOffset(0).x();
    ASSERT_FALSE(view->hintLabels().empty());
    for (const EditorTextView::HintLabel& hint : view->hintLabels())
        EXPECT_GE(hint.label.frame.left(), textLeft - 0.5) << hint.label.text.toStdString();
    // The rows after the first begin with a hinted word: those hints are not shown.
    EXPECT_LT(view->hintLabels().size(), notes.hints.size() - 1);
    view->setInlineNoteProvider(nullptr);
}

// Dots in place of spaces must not change where a wrapped line breaks: the
// spaces are still the places to break at.
TEST_F(EditorTextViewDecorations, InvisiblesKeepTheWordWrap)
{
    QString line;
    for (int i = 0; i < 60; ++i)
        line += QStringLiteral("word%1 ").arg(i);
    setText(line);
    const auto rowStarts = [&] {
        std::vector<int> starts;
        const QTextLayout* layout = view->layoutManager().layoutForLine(0);
        for (int i = 0; i < layout->lineCount(); ++i)
            starts.push_back(layout->lineAt(i).textStart());
        return starts;
    };
    const std::vector<int> plain = rowStarts();
    ASSERT_GT(plain.size(), 2u);
    view->showsInvisibles = true;
    view->invalidateInvisibleGlyphs();
    EXPECT_EQ(rowStarts(), plain);
    for (std::size_t i = 1; i < plain.size(); ++i)
        EXPECT_EQ(line.at(plain[i] - 1), u' ') << "row " << i << " starts mid-word";
}

// Numbers of six and seven digits are drawn whole where the label draws them
// (inside its padding), widening the gutter as needed, and the 10-point number
// font is 10 pixels high.
TEST_F(EditorTextViewDecorations, TheGutterWidensForSixAndSevenDigitNumbers)
{
    EXPECT_EQ(QFontInfo(view->numberFont).pixelSize(), 10);
    const QFontMetricsF metrics(view->numberFont);
    for (const qsizetype lines : {qsizetype(123'456), qsizetype(1'234'567)}) {
        for (const bool bookmarked : {false, true}) {
            setText(QStringLiteral("\n").repeated(lines - 1));
            showLineNumbers();
            view->bookmarkedLines = bookmarked ? QSet<qsizetype>{lines} : QSet<qsizetype>{};
            view->setContentOffset(view->layoutManager().yForLine(lines - 1) - 100);
            view->updateLineNumberLabels();
            bool lastShown = false;
            for (const DecorationLabel& label : view->numberLabels()) {
                if (label.hidden)
                    continue;
                EXPECT_LE(metrics.horizontalAdvance(label.text), label.textRect().width())
                    << label.text.toStdString() << " in a gutter of " << view->textContainerInset().width();
                EXPECT_GE(label.textRect().left(), 0);
                EXPECT_LE(label.frame.right(), view->textContainerInset().width());
                lastShown = lastShown || label.text.endsWith(QString::number(lines));
            }
            EXPECT_TRUE(lastShown) << lines;
        }
    }
}

// The gutter follows the highest line number whoever changes the text: typing
// here, an edit in another view of the same storage, undo; it never gets
// narrower than the standard width.
TEST_F(EditorTextViewDecorations, TheGutterFollowsTheLineCountAcrossAPowerOfTen)
{
    const auto gutter = [&] { return view->textContainerInset().width(); };
    EditorTextView other(view->textStorage());
    // Seven digits of the 10-pixel number font need more than the standard width.
    for (const auto& [lines, widens] : {std::pair{qsizetype(9), false}, std::pair{qsizetype(999'999), true}}) {
        SCOPED_TRACE(lines);
        setText(QStringLiteral("\n").repeated(lines - 1), 0);
        showLineNumbers();
        view->updateLineNumberLabels();
        const qreal before = gutter();
        EXPECT_GE(before, LineNumberGutter::standardWidth);

        key(Qt::Key_Return);
        ASSERT_EQ(view->textStorage()->lineCount(), lines + 1);
        const qreal wider = gutter();
        EXPECT_EQ(wider > before, widens) << before << " to " << wider;
        undo().undo();
        EXPECT_EQ(gutter(), before);

        // The other view's edit reaches this view through the storage alone.
        other.setSelectedRange(Platform::TextRange{0, 0});
        other.insertText(QStringLiteral("\n"));
        EXPECT_EQ(gutter(), wider);
        other.setSelectedRange(Platform::TextRange{0, 1});
        other.insertText(QString());
        EXPECT_EQ(gutter(), before);
    }
    setText(QStringLiteral("one line"));
    EXPECT_EQ(gutter(), LineNumberGutter::standardWidth);

    // A folded display shows the file's numbers: its widest one counts.
    setText(QStringLiteral("a\nb\nc"));
    view->setFileLineNumbers({1, 2, 1'234'567});
    EXPECT_GT(gutter(), LineNumberGutter::standardWidth);
    view->setFileLineNumbers({});
    EXPECT_EQ(gutter(), LineNumberGutter::standardWidth);
}

TEST_F(EditorTextViewDecorations, SettingsAreOneValueAppliedAtOnce)
{
    setText(QStringLiteral("a\tb c\n") + numberedRows(30, false));
    EditorViewSettings settings = view->settings();
    settings.wordWrap = false;
    settings.showsInvisibles = true;
    settings.showsLineNumbers = true;
    settings.tabWidth = 8;
    settings.softTabs = false;
    view->setSettings(settings);
    EXPECT_EQ(view->settings(), settings);
    EXPECT_FALSE(view->wordWrap());
    EXPECT_EQ(view->tabWidth(), 8);
    EXPECT_FALSE(view->lastInvisibleTabRanges().empty());
    EXPECT_FALSE(view->visibleLineNumbersForTesting().empty());
    // The earlier field names read and write the same value.
    EXPECT_FALSE(view->wordWrapEnabled);
    EXPECT_FALSE(view->useSoftTabs);
    view->autoIndentEnabled = false;
    EXPECT_FALSE(view->settings().autoIndent);

    settings.showsInvisibles = false;
    view->setSettings(settings);
    EXPECT_TRUE(view->lastInvisibleRanges().empty());
}
