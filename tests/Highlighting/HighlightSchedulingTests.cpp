#include <tests/support/EventWait.h>
#include <tests/EditorWindow/EditorWindowFixture.h>

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

namespace {

const QString cppText = QStringLiteral(
    "#include <vector>\n"
    "// counts\n"
    "int count(const std::vector<int>& v)\n"
    "{\n"
    "    return static_cast<int>(v.size()) + 42; /* done */\n"
    "}\n");

const QString pyText = QStringLiteral("def f(x):\n    return x + 1  # one\n");

// A C++ text past the length that is coloured whole: only what is shown is.
QString longerThanAWholePass()
{
    QString text;
    while (text.size() <= 600'000)
        text += QStringLiteral("int value%1 = %1; // note\n").arg(text.size());
    return text;
}

class HighlightSchedulingTest : public EditorWindowTest {
protected:
    std::vector<TreeSitterToken> freshTokens(const QString& extension)
    {
        return TreeSitterHighlighter::shared().highlight(view().string(), extension, std::nullopt, 200'000);
    }
    template <typename Predicate>
    static bool spinUntil(Predicate done)
    {
        // The cap only keeps a broken build from hanging; nothing here is timed.
        QDeadlineTimer deadline(eventWaitLimitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // Both layers settled on the shown text: a regular-expression pass painted
    // after `passes`, and the tree-sitter tokens equal a fresh parse.
    bool settle(const QString& extension, int passes)
    {
        return spinUntil([&] {
            return !EditorFeatures::of<EditorHighlightFeature>(*editor).isTreeSitterParsing() && EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting() > passes
                   && EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens() == freshTokens(extension);
        });
    }
    std::shared_ptr<Document> showFileWith(const QString& name, const QString& text)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        return showFile(url(name));
    }
    std::vector<Platform::Overlay> layer(int layer) { return view().layoutManager().overlays(layer); }
};

TEST_F(HighlightSchedulingTest, ShownFileIsColouredByBothLayersWithoutBeingModified)
{
    showFileWith("count.cpp", cppText);
    ASSERT_TRUE(settle("cpp", 0));
    EXPECT_FALSE(EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens().empty());
    EXPECT_FALSE(layer(EditorOverlayLayer::syntax).empty());
    EXPECT_FALSE(layer(EditorOverlayLayer::treeSitter).empty());
    EXPECT_FALSE(editor->document()->isModified);
    EXPECT_FALSE(view().undoManager() && view().undoManager()->canUndo());
}

TEST_F(HighlightSchedulingTest, TheSplitViewCarriesTheSameColourRuns)
{
    showFileWith("count.cpp", cppText);
    editor->panes().createSplitEditor();
    ASSERT_TRUE(editor->panes().splitTextView());
    ASSERT_TRUE(settle("cpp", EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting()));
    Platform::LayoutManager& split = editor->panes().splitTextView()->layoutManager();
    for (const int colours : {EditorOverlayLayer::syntax, EditorOverlayLayer::treeSitter}) {
        EXPECT_FALSE(split.overlays(colours).empty()) << colours;
        EXPECT_EQ(split.overlays(colours).size(), layer(colours).size()) << colours;
    }
    // An edit in the split view colours both views again.
    const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
    editor->panes().splitTextView()->setSelectedRange({0, 0});
    editor->panes().splitTextView()->insertText(QStringLiteral("int first = 1;\n"));
    ASSERT_TRUE(settle("cpp", passes));
    EXPECT_EQ(split.overlays(EditorOverlayLayer::treeSitter).size(), layer(EditorOverlayLayer::treeSitter).size());
}

TEST_F(HighlightSchedulingTest, TypedEditIsReparsedIncrementallyAndEqualsAFreshParse)
{
    showFileWith("count.cpp", cppText);
    ASSERT_TRUE(settle("cpp", 0));
    const int reusedBefore = TreeSitterHighlighter::shared().reusedResultCountForTesting();
    const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
    view().setSelectedRange({cppText.indexOf("42"), 0});
    type(QStringLiteral("7 + "));
    ASSERT_TRUE(settle("cpp", passes));
    // Only the nodes around the edit were queried again.
    EXPECT_GT(TreeSitterHighlighter::shared().reusedResultCountForTesting(), reusedBefore);
    // The number typed is coloured as one.
    const qsizetype seven = view().string().indexOf("7 + 42");
    EXPECT_TRUE(std::ranges::any_of(EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens(), [&](const TreeSitterToken& token) {
        return token.range == Platform::TextRange{seven, 1} && token.token == "number";
    }));
}

TEST_F(HighlightSchedulingTest, StaleResultsAreDroppedWhenTheTextOrTheDocumentChanges)
{
    // Edited before the parse came back: the result of the older text is not kept.
    showFileWith("count.cpp", cppText);
    type(QStringLiteral("int extra;\n"));
    ASSERT_TRUE(settle("cpp", 0));

    // Another document shown while the first one is still being parsed.
    const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
    showFileWith("count.cpp", cppText + QStringLiteral("// more\n"));
    showFileWith("script.py", pyText);
    ASSERT_TRUE(settle("py", passes));
    for (const Platform::Overlay& overlay : layer(EditorOverlayLayer::treeSitter))
        EXPECT_LE(overlay.range.end(), pyText.size());
    EXPECT_EQ(EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens(), freshTokens("py"));

    // A file without a tree-sitter language keeps no tokens.
    showFileWith("notes.unknownext", QStringLiteral("just words\n"));
    ASSERT_TRUE(spinUntil([&] { return EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens().empty() && !EditorFeatures::of<EditorHighlightFeature>(*editor).isTreeSitterParsing(); }));
    EXPECT_TRUE(layer(EditorOverlayLayer::treeSitter).empty());
}

// The old text's tree-sitter colours are let go when the next document is
// about to show, while the old text is still in the view, so that none of them
// is ever painted over the new text.
TEST_F(HighlightSchedulingTest, TheOldTextsColoursAreGoneBeforeTheNextTextShows)
{
    const std::function<void(const std::shared_ptr<Document>&)> ways[] = {
        [&](const std::shared_ptr<Document>& next) { editor->switchToDocument(next); },  // a tab switch
        [&](const std::shared_ptr<Document>& next) { editor->setDocument(next); },
    };
    int index = 0;
    for (const auto& show : ways) {
        SCOPED_TRACE(index);
        const QString name = QStringLiteral("shown%1.cpp").arg(index++);
        showFileWith(name, cppText);
        ASSERT_TRUE(settle("cpp", 0));
        auto next = std::make_shared<Document>();
        next->setContent(pyText);

        ASSERT_FALSE(EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens().empty());

        // The highlight feature hears of the coming document before the test does.
        QStringList seen;
        const auto note = [&](const QString& moment) {
            const bool coloured = !EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens().empty();
            seen << moment + (view().string() == cppText ? QStringLiteral(" old text") : QStringLiteral(" new text"))
                        + (coloured ? QStringLiteral(" coloured") : QStringLiteral(" plain"));
        };
        QObject context;
        QObject::connect(editor->events(), &EditorEvents::documentWillShow, &context, [&] { note(QStringLiteral("will show:")); });
        QObject::connect(editor->events(), &EditorEvents::textReplaced, &context, [&] { note(QStringLiteral("replaced:")); });
        show(next);
        EXPECT_EQ(seen, QStringList({QStringLiteral("will show: old text plain"), QStringLiteral("replaced: new text plain")}));
    }
}

TEST_F(HighlightSchedulingTest, ClosingATabForgetsItsParseSession)
{
    const auto document = showFileWith("count.cpp", cppText);
    ASSERT_TRUE(settle("cpp", 0));
    const QString session = EditorHighlightFeature::highlightSessionID(*document);
    ASSERT_TRUE(TreeSitterHighlighter::shared().sessionOrderForTesting().contains(session));
    editor->tabDidClose(document);
    EXPECT_TRUE(spinUntil([&] { return !TreeSitterHighlighter::shared().sessionOrderForTesting().contains(session); }));
}

TEST_F(HighlightSchedulingTest, OnlyAStoredFalseSwitchesHighlightingOff)
{
    Platform::UserDefaults::standard().set(QStringLiteral("HighlightingEnabled"), QStringLiteral("no"));
    EXPECT_TRUE(EditorHighlightFeature::highlightingEnabled());
    Platform::UserDefaults::standard().set(QStringLiteral("HighlightingEnabled"), false);
    EXPECT_FALSE(EditorHighlightFeature::highlightingEnabled());
    showFileWith("count.cpp", cppText);
    pump(0.5);
    EXPECT_TRUE(layer(EditorOverlayLayer::syntax).empty());
    EXPECT_TRUE(layer(EditorOverlayLayer::treeSitter).empty());
    EXPECT_TRUE(EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens().empty());
}

TEST_F(HighlightSchedulingTest, LargeTextIsColouredAroundWhatIsVisible)
{
    const QString text = longerThanAWholePass();
    showFileWith("big.cpp", text);
    ASSERT_TRUE(settle("cpp", 0));
    const Platform::TextRange window = editor->editorVisibleCharacterRange(4'000);
    ASSERT_LT(window.end(), 100'000);
    for (int id : {EditorOverlayLayer::syntax, EditorOverlayLayer::treeSitter}) {
        const auto overlays = layer(id);
        ASSERT_FALSE(overlays.empty());
        // Tokens are painted whole, so one may reach a little past the window.
        EXPECT_LE(overlays.back().range.location, window.end()) << id;
    }
}

// A caret that takes the view far into a long text (a search, go to line, a
// key) brings the colours along, as the wheel and the scroller do.
TEST_F(HighlightSchedulingTest, ALongTextIsColouredWhereTheCaretTakesTheView)
{
    const QString text = longerThanAWholePass();
    showFileWith("big.cpp", text);
    ASSERT_TRUE(settle("cpp", 0));
    view().setSelectedRange({text.size() - 10, 0});
    const Platform::TextRange shown = editor->editorVisibleCharacterRange(0);
    ASSERT_GT(shown.location, 500'000) << "the view follows the caret";
    EXPECT_TRUE(spinUntil(
        [&] { return !view().layoutManager().overlaysInRange(EditorOverlayLayer::syntax, shown).empty(); }));
}

TEST_F(HighlightSchedulingTest, ALongLinesFirstParseColoursTheVisiblePieceUntilTheWholeParseIsBack)
{
    QString line;
    while (line.size() <= 600'000)
        line += QStringLiteral("function f(a,b){var c=a+b*2;return \"s\"+c};");
    showFileWith("min.js", line);
    const Platform::TextRange window = editor->editorVisibleCharacterRange(4'000);
    ASSERT_LT(window.end(), 100'000);
    const auto tokens = [&] { return EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens(); };
    ASSERT_TRUE(spinUntil([&] { return !layer(EditorOverlayLayer::treeSitter).empty(); }));
    // The whole line takes far longer to parse than the piece on screen.
    EXPECT_TRUE(EditorFeatures::of<EditorHighlightFeature>(*editor).isTreeSitterParsing());
    ASSERT_FALSE(tokens().empty());
    for (const TreeSitterToken& token : tokens())
        EXPECT_LE(token.range.end(), window.end());
    EXPECT_TRUE(std::ranges::any_of(tokens(), [&](const TreeSitterToken& token) {
        return token.token == "keyword" && line.mid(token.range.location, token.range.length) == u"function";
    }));

    // The whole parse replaces the piece's tokens.
    ASSERT_TRUE(settle("js", 0));
    EXPECT_GT(tokens().back().range.location, window.end());
}

// A C file longer than any piece an edit recolours: a declared name used all
// over, a long block comment in the middle.
QString longCText()
{
    QString text = QStringLiteral("struct widget { int size; };\n\n");
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("int first%1(struct widget *w) { return w->size + %1; } // \"note\"\n").arg(i);
    text += QStringLiteral("/* A long comment\n");
    for (int i = 0; i < 150; ++i) {
        text += QStringLiteral(" * comment line %1 with \"quotes\" and code(%1);\n").arg(i);
        if (i == 99)
            text += u'\n'; // an empty line, as in a licence text
    }
    text += QStringLiteral(" */\n");
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("int second%1(struct widget *w) { return w->size * %1; }\n").arg(i);
    // Indented lines: a run in the text's own colour reaches over each line break.
    text += QStringLiteral("void grow(struct widget *w)\n{\n");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("\tw->size += %1; /* step %1 */\n\tcall(\"%1\");\n").arg(i);
    text += QStringLiteral("}\n");
    return text;
}

// The colour of each unit of the text as a layer or a pass leaves it (a later run wins).
template <typename Runs, typename ColourOf>
std::vector<QRgb> unitColours(qsizetype length, const Runs& runs, ColourOf colourOf)
{
    std::vector<QRgb> units(std::size_t(length), 0);
    for (const auto& run : runs) {
        for (qsizetype i = run.range.location; i < std::min(length, run.range.end()); ++i)
            units[std::size_t(i)] = colourOf(run);
    }
    return units;
}

// A long line is coloured a piece at a time, around what is shown. Far into a
// line of long strings, the piece asked for starts inside a string: once the
// start points are scanned, what is shown has the colours the whole line has
// there, an edit and a scroll later as well.
TEST_F(HighlightSchedulingTest, APieceOfALongLineAskedToStartInsideAStringShowsTheWholeLinesColours)
{
    QString line = QStringLiteral("[");
    for (int i = 0; line.size() <= 600'000; ++i)
        line += QStringLiteral("{\"k%1\":\"%2\",\"n\":%1},").arg(i).arg(QStringLiteral(" a, {b} [c] true 42").repeated(100));
    line += QStringLiteral("null]");
    showFileWith("line.json", line);
    const auto colour = [](const auto& run) -> QRgb {
        if constexpr (std::is_same_v<std::decay_t<decltype(run)>, ColorRun>)
            return run.color.rgba();
        else
            return run.style.foreground.isValid() ? run.style.foreground.rgba() : 0;
    };
    const auto showsTheWholeLinesColours = [&] {
        const QString text = view().string();
        const Platform::TextRange shown = editor->editorVisibleCharacterRange(0);
        const auto whole = SyntaxHighlighter::highlight(text, QStringLiteral("json"),
                                                        EditorViewController::resolvedEditorTheme().colors);
        const auto expected = unitColours(text.size(), whole->runs, colour);
        const auto painted = unitColours(text.size(), layer(EditorOverlayLayer::syntax), colour);
        return std::equal(expected.begin() + shown.location, expected.begin() + shown.end(),
                          painted.begin() + shown.location);
    };
    for (const qsizetype place : {line.size() / 2, line.size() / 3}) {
        view().setSelectedRange({place, 0});
        ASSERT_GT(editor->editorVisibleCharacterRange(0).location, 100'000) << "the view follows the caret";
        EXPECT_TRUE(spinUntil(showsTheWholeLinesColours)) << place;
        type(QStringLiteral("xy"));
        EXPECT_TRUE(spinUntil(showsTheWholeLinesColours)) << place;
    }
}

TEST_F(HighlightSchedulingTest, AfterEditsBothLayersEqualAFreshPassAndNearbyEditsRecolourOnlyAPiece)
{
    struct Case {
        const char* name;
        const char* after; // the caret goes after the first occurrence of this
        QString typed;     // typed one unit at a time
        bool whole;        // whether the text must be coloured whole again
    };
    const Case cases[] = {
        {"letters in a name", "return w->size + 70", QStringLiteral("abc"), false},
        {"spaces", "int first3", QStringLiteral("  "), false},
        {"letters inside a long comment", "comment line 75", QStringLiteral("xyz"), false},
        {"letters on an empty line inside a comment", "code(99);\n", QStringLiteral("xyz"), false},
        {"letters in an indented body", "\tw->size += 20", QStringLiteral("abc"), false},
        {"letters in a comment of an indented body", "/* step 21", QStringLiteral("xyz"), false},
        {"a comment opener far above its close", "int first1(", QStringLiteral("/*"), true},
        {"a quote", "int first5(", QStringLiteral("\""), true},
        {"a renamed declaration", "struct widget", QStringLiteral("s"), true},
        {"a line break", "int first9(", QStringLiteral("\n"), true},
    };
    const QString text = longCText();
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int wholeBeforeShowing = EditorFeatures::of<EditorHighlightFeature>(*editor).wholeSyntaxPassesPaintedForTesting();
        showFileWith(QStringLiteral("long%1.c").arg(++file), text);
        ASSERT_TRUE(spinUntil([&] { return EditorFeatures::of<EditorHighlightFeature>(*editor).wholeSyntaxPassesPaintedForTesting() > wholeBeforeShowing; }));
        ASSERT_TRUE(settle("c", 0));
        const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
        const int wholePasses = EditorFeatures::of<EditorHighlightFeature>(*editor).wholeSyntaxPassesPaintedForTesting();
        view().setSelectedRange({text.indexOf(QLatin1String(c.after)) + qsizetype(qstrlen(c.after)), 0});
        for (const QChar unit : c.typed)
            type(QString(unit));
        ASSERT_TRUE(settle("c", passes));
        EXPECT_EQ(EditorFeatures::of<EditorHighlightFeature>(*editor).wholeSyntaxPassesPaintedForTesting() > wholePasses, c.whole);

        const QString now = view().string();
        const auto fresh = SyntaxHighlighter::highlight(now, QStringLiteral("c"),
                                                        EditorViewController::resolvedEditorTheme().colors);
        ASSERT_TRUE(fresh);
        const auto expected = unitColours(now.size(), fresh->runs, [](const ColorRun& run) { return run.color.rgba(); });
        const auto shown = unitColours(now.size(), layer(EditorOverlayLayer::syntax), [](const Platform::Overlay& run) {
            return run.style.foreground.isValid() ? run.style.foreground.rgba() : 0;
        });
        const auto differs = std::ranges::mismatch(expected, shown);
        EXPECT_TRUE(differs.in1 == expected.end())
            << "first difference at " << (differs.in1 - expected.begin()) << ": "
            << now.mid(std::max<qsizetype>(0, differs.in1 - expected.begin() - 20), 40).toStdString();

        // The tree-sitter layer, painted again only where the parse changed, is what
        // painting the fresh tokens whole gives.
        const auto freshRuns = TreeSitterHighlighter::colorRuns(freshTokens("c"), now.size(), {0, now.size()},
                                                                EditorViewController::resolvedEditorTheme().colors);
        const auto expectedTokens = unitColours(now.size(), freshRuns, [](const ColorRun& run) { return run.color.rgba(); });
        const auto shownTokens = unitColours(now.size(), layer(EditorOverlayLayer::treeSitter),
                                             [](const Platform::Overlay& run) { return run.style.foreground.rgba(); });
        const auto tokenDiffers = std::ranges::mismatch(expectedTokens, shownTokens);
        EXPECT_TRUE(tokenDiffers.in1 == expectedTokens.end())
            << "first tree-sitter difference at " << (tokenDiffers.in1 - expectedTokens.begin());
    }
}

// Records the areas a widget paints.
class PaintRecorder : public QObject {
public:
    std::vector<QRect> painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

TEST_F(HighlightSchedulingTest, ANearbyEditRepaintsTheEditedLinesNotTheView)
{
    // The lines around a typed letter are coloured again as a piece that may
    // reach over many lines; only the lines whose colours changed are painted.
    // Indented lines: a run in the text's own colour reaches over each line break.
    QString text = QStringLiteral("struct widget { int size; };\n\nvoid grow(struct widget *w)\n{\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("\tw->size += %1;\n").arg(i);
    text += QStringLiteral("}\n");
    showFileWith(QStringLiteral("paint.c"), text);
    editor->view()->resize(800, 600);
    editor->view()->show();
    ASSERT_TRUE(settle("c", 0));
    view().setSelectedRange({text.indexOf(QLatin1String("w->size += 70;")) + 7, 0});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
    PaintRecorder recorder;
    view().installEventFilter(&recorder);
    type(QStringLiteral("x"));
    ASSERT_TRUE(settle("c", passes));
    // Whatever the passes asked to paint is painted now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    view().removeEventFilter(&recorder);

    ASSERT_FALSE(recorder.painted.empty());
    const int lineHeight = int(view().layoutManager().heightOfLine(0));
    for (const QRect& area : recorder.painted)
        EXPECT_LE(area.height(), 4 * lineHeight) << "painted " << area.height() << " of " << view().height() << " pixels";
}

TEST_F(HighlightSchedulingTest, AResultThatComesBackAfterTheNextKeyIsPaintedWithTheNextOneNotWhole)
{
    // Each parse reads the text, and before its result is back another edit
    // lands far below: every result but the last comes back stale.
    const QString text = longCText();
    showFileWith(QStringLiteral("stale.c"), text);
    ASSERT_TRUE(settle("c", 0));
    const int wholePaints = EditorFeatures::of<EditorHighlightFeature>(*editor).wholeTreeSitterPaintsForTesting();
    int editsAfterReads = 0;
    EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTextReadForTesting = [&] {
        if (editsAfterReads == 2)
            return;
        ++editsAfterReads;
        const QString now = view().string();
        view().setSelectedRange({now.indexOf(QLatin1String("int second140(")) + 4, 0});
        view().insertText(QStringLiteral("z"));
    };
    // A keyword turned into a name: its colour changes in the stale result only.
    const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
    view().setSelectedRange({text.indexOf(QLatin1String("return w->size + 3;")) + 6, 0});
    type(QStringLiteral("x"));
    ASSERT_TRUE(spinUntil([&] { return editsAfterReads == 2; }));
    ASSERT_TRUE(settle("c", passes));
    EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTextReadForTesting = nullptr;

    EXPECT_EQ(EditorFeatures::of<EditorHighlightFeature>(*editor).wholeTreeSitterPaintsForTesting(), wholePaints);
    const QString now = view().string();
    ASSERT_TRUE(now.contains(QLatin1String("returnx w->size + 3;")));
    const auto freshRuns = TreeSitterHighlighter::colorRuns(freshTokens("c"), now.size(), {0, now.size()},
                                                            EditorViewController::resolvedEditorTheme().colors);
    const auto expected = unitColours(now.size(), freshRuns, [](const ColorRun& run) { return run.color.rgba(); });
    const auto shown = unitColours(now.size(), layer(EditorOverlayLayer::treeSitter),
                                   [](const Platform::Overlay& run) { return run.style.foreground.rgba(); });
    const auto differs = std::ranges::mismatch(expected, shown);
    EXPECT_TRUE(differs.in1 == expected.end()) << "first difference at " << (differs.in1 - expected.begin());
}

TEST_F(HighlightSchedulingTest, ColoursThatMeetAllReachTheScreen)
{
    // Runs of a layer tile the text: an indent in one colour right before a
    // keyword in another must not cost the keyword its colour.
    showText(QStringLiteral("int\n    return\n"));
    Platform::OverlayStyle grey, red;
    grey.foreground = QColor(0x11, 0x11, 0x11);
    red.foreground = QColor(0xff, 0, 0);
    view().layoutManager().addOverlay(EditorOverlayLayer::syntax, {4, 4}, grey);
    view().layoutManager().addOverlay(EditorOverlayLayer::syntax, {8, 6}, red);
    view().resize(300, 100);
    const QImage image = view().grab().toImage();
    int redPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            redPixels += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(redPixels, 10);
}

// The darkest pixel the window shows over `range` of the view: the ink of its
// letters. `image` is the window's picture as last painted.
QColor inkOver(EditorTextView& view, const QImage& image, Platform::TextRange range)
{
    QColor darkest;
    const QPointF inWindow = view.mapTo(view.window(), QPoint(0, 0)) + view.textContainerOrigin();
    const qreal scale = image.devicePixelRatio();
    for (const QRectF& rect : view.layoutManager().rectsForRange(range)) {
        const QRectF shown = rect.translated(inWindow);
        // Less the last columns, where the caret after typed keys stands.
        const QRect box = QRectF(shown.topLeft() * scale, shown.size() * scale)
                              .toAlignedRect()
                              .adjusted(0, 0, -3, 0)
                              .intersected(image.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (!darkest.isValid() || c.lightness() < darkest.lightness())
                    darkest = c;
            }
    }
    return darkest;
}

TEST_F(HighlightSchedulingTest, KeysTypedIntoALicenceCommentAreDrawnInTheCommentsColour)
{
    // A header opening with a licence comment whose paragraphs are parted by
    // empty lines; keys typed where a user types them, through the view's key
    // handling, and the colour judged on the pixels the view draws.
    const QString text = QStringLiteral(
        "/* Widgets on top of plain streams.\n"
        "   Copyright (C) the widget authors.\n"
        "   This file is part of the widget library.\n"
        "\n"
        "   The widget library is free software; share it\n"
        "   under the terms of its licence.  */\n"
        "\n"
        "#ifndef WIDGET_H\n"
        "#define WIDGET_H 1\n"
        "int widget_count(const char *name);\n"
        "#endif\n");
    struct Case {
        const char* name;
        qsizetype at; // where the caret goes
    };
    const Case cases[] = {
        {"at the start of an empty line", text.indexOf(QLatin1String("\n\n")) + 1},
        {"at the end of a line", text.indexOf(QLatin1String("library.\n")) + 8},
        {"at the start of a line with text", text.indexOf(QLatin1String("   under"))},
    };
    const ThemeColors colors = EditorViewController::resolvedEditorTheme().colors;
    const QColor comment = ThemeColor::fromHex(ThemeColor::hexFor(colors, QStringLiteral("comment"))).value_or(QColor());
    const QColor plain = ThemeColor::fromHex(ThemeColor::hexFor(colors, QStringLiteral("foreground"))).value_or(QColor());
    ASSERT_TRUE(comment.isValid());
    ASSERT_NE(comment.rgb(), plain.rgb());
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFileWith(QStringLiteral("widget%1.h").arg(++file), text);
        editor->view()->resize(900, 500);
        editor->view()->show();
        ASSERT_TRUE(settle(QStringLiteral("h"), 0));
        const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
        view().setSelectedRange({c.at, 0});
        QTest::keyClicks(&view(), QStringLiteral("Typed"));
        ASSERT_EQ(view().string().mid(c.at, 5), QStringLiteral("Typed"));
        ASSERT_TRUE(settle(QStringLiteral("h"), passes));

        // What the window last painted, not a fresh picture: a colour that
        // changed without the lines being painted again stays wrong on screen.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage image = view().screen()->grabWindow(view().window()->winId()).toImage();
        const QColor letters = inkOver(view(), image, {c.at, 5});
        const QColor around = inkOver(view(), image, {text.indexOf(QLatin1String("Copyright")), 9});
        ASSERT_TRUE(letters.isValid() && around.isValid());
        EXPECT_EQ(around.rgb(), comment.rgb()) << qPrintable(around.name());
        EXPECT_EQ(letters.rgb(), comment.rgb()) << qPrintable(letters.name()) << " where the comment shows "
                                               << qPrintable(comment.name());
    }
}

} // namespace
