// The line, delimited and case commands as the menu runs them: through the
// command registry, each one undo step, with one caret and with several.

#include "EditorWindowFixture.h"

#include <Korvex/Commands/CommandContext.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorCommands.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>

namespace {

class EditorTextCommandsTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        EditorCommands::registerCommands(registry);
    }

    void run(const char* selector, QObject* sender = nullptr)
    {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        context.sender = sender;
        context.editor = editor.get();
        EXPECT_TRUE(registry.perform(context)) << selector;
    }

    // Shows `marked` with a caret at every "|", the first one primary.
    void showWithCarets(const char* marked)
    {
        QString text = QString::fromUtf8(marked);
        std::vector<qsizetype> carets;
        for (qsizetype at = text.indexOf(u'|'); at >= 0; at = text.indexOf(u'|', at)) {
            carets.push_back(at);
            text.remove(at, 1);
        }
        showText(text);
        view().setSelectedRange(Platform::TextRange{carets.front(), 0});
        view().setExtraCursorsForTesting(std::vector<qsizetype>(carets.begin() + 1, carets.end()));
    }

    CommandRegistry registry;
};

TEST_F(EditorTextCommandsTest, EachCommandIsOneUndoStepWithOneCaretAndWithThree)
{
    struct Case {
        const char* selector;
        const char* marked;
        const char* expected;
    };
    const Case cases[] = {
        // Three carets on three lines: each caret's line once, never the primary
        // block's replacement at every caret.
        {"menuDuplicateLine:", "a|\nb|\nc|\n", "a\na\nb\nb\nc\nc\n"},
        {"menuDuplicateLine:", "a|\nb\nc|", "a\na\nb\nc\nc\n"},
        {"menuDuplicateLine:", "x|", "x\nx\n"},
        {"menuUppercase:", "a|\nb", "a\nb"},          // nothing selected: nothing to do
        {"menuIndentLines:", "a|\nb|\nb|", "    a\n    b\n    b"},
        {"menuOutdentLines:", "      a|\n\tb|", "  a\nb"},
        {"menuJoinLines:", "a|\nb|\n", "a\nb\n"},     // a block of one line joins to itself
        {"menuDeleteLine:", "a|\nb|\nc", "b\nc"},     // the primary line; the extra carets go
        {"menuMoveLineDown:", "a|\nb\nc|", "b\na\nc"},
        {"menuMoveLineUp:", "a\nb\nc|", "a\nc\nb"},
    };
    for (const Case& c : cases) {
        showWithCarets(c.marked);
        const QString before = view().string();
        run(c.selector);
        EXPECT_EQ(view().string(), QString::fromUtf8(c.expected)) << c.selector << " " << c.marked;
        EXPECT_FALSE(view().hasExtraCursors() && QByteArray(c.selector) != "menuUppercase:") << c.selector;
        view().undo();
        EXPECT_EQ(view().string(), before) << c.selector << " " << c.marked << ": one undo step";
    }
}

TEST_F(EditorTextCommandsTest, BlockCommandsSelectTheNewLinesAndMovesCarryTheSelection)
{
    showText(QStringLiteral("c\na\nb\nrest"));
    view().setSelectedRange(Platform::TextRange{0, 5});
    run("menuSortLinesAscending:");
    EXPECT_EQ(view().string(), QStringLiteral("a\nb\nc\nrest"));
    EXPECT_EQ(view().selectedRange(), (Platform::TextRange{0, 6})); // its final LF included

    run("menuMoveLineDown:");
    EXPECT_EQ(view().string(), QStringLiteral("rest\na\nb\nc"));
    // The moved lines stay selected; the LF they gave up at the end goes with it.
    EXPECT_EQ(view().selectedRange(), (Platform::TextRange{5, 5}));
}

TEST_F(EditorTextCommandsTest, MovingALineUpTwiceThenTypingEditsThatLine)
{
    struct Case {
        const char* selector;
        const char* marked;
        const char* expected;
    };
    const Case cases[] = {
        {"menuMoveLineUp:", "one\ntwo\nthr|ee\nfour", "thrT|ee\none\ntwo\nfour"},
        {"menuMoveLineUp:", "one\ntwo\nlast|", "lastT|\none\ntwo"},   // the last line, no final LF
        {"menuMoveLineDown:", "o|ne\ntwo\nthree\n", "two\nthree\noT|ne\n"},
    };
    for (const Case& c : cases) {
        showWithCarets(c.marked);
        run(c.selector);
        run(c.selector);
        type(QStringLiteral("T"));
        QString shown = view().string();
        shown.insert(view().selectedRange().location, u'|');
        EXPECT_EQ(shown, QString::fromUtf8(c.expected)) << c.selector << " " << c.marked;
    }
}

TEST_F(EditorTextCommandsTest, CaseCommandsMapEverySelectionAndLeaveCaretsAfterThem)
{
    showText(QStringLiteral("straße and more"));
    view().setSelectedRange(Platform::TextRange{0, 6});
    run("menuUppercase:");
    EXPECT_EQ(view().string(), QStringLiteral("STRASSE and more"));
    EXPECT_EQ(view().selectedRange(), (Platform::TextRange{7, 0}));
    view().undo();
    EXPECT_EQ(view().string(), QStringLiteral("straße and more"));
}

TEST_F(EditorTextCommandsTest, DelimitedCommandsAskAndLeaveUnsafeBlocksAlone)
{
    showText(QStringLiteral("name,n\nb,10\na,2\n"));
    view().setSelectedRange(Platform::TextRange{0, view().string().size()});
    Platform::Alert::answerHookForTesting = [](const Platform::Alert& alert) {
        qobject_cast<QLineEdit*>(alert.accessoryView.data())->setText(QStringLiteral("+2"));
        return Platform::Alert::firstButtonReturn;
    };
    run("menuSortDelimitedColumn:");
    EXPECT_EQ(view().string(), QStringLiteral("name,n\na,2\nb,10\n"));  // the header stays on top
    view().undo();
    EXPECT_EQ(view().string(), QStringLiteral("name,n\nb,10\na,2\n"));

    run("menuAlignDelimitedColumns:");
    EXPECT_EQ(view().string(), QStringLiteral("name,n \nb   ,10\na   ,2 \n"));

    // A quote inside a field would be dropped: nothing changes.
    showText(QStringLiteral("He said \"hi\",x\ny,z"));
    run("menuAlignDelimitedColumns:");
    EXPECT_EQ(view().string(), QStringLiteral("He said \"hi\",x\ny,z"));
}

// A caret alone sorts the whole table: its own line is no table to sort. A
// selection keeps the sort to its lines.
TEST_F(EditorTextCommandsTest, SortingWithoutASelectionSortsTheWholeText)
{
    Platform::Alert::answerHookForTesting = [](const Platform::Alert& alert) {
        qobject_cast<QLineEdit*>(alert.accessoryView.data())->setText(QStringLiteral("2"));
        return Platform::Alert::firstButtonReturn;
    };
    const struct {
        const char* text;
        Platform::TextRange selection;
        const char* expected;
    } cases[] = {
        {"c,3\na,1\nb,2\n", {4, 0}, "a,1\nb,2\nc,3\n"},      // caret on line 2
        {"c,3\na,1\nb,2", {11, 0}, "a,1\nb,2\nc,3"},          // caret at the end, no final line feed
        {"c,3\nb,2\na,1\n", {4, 5}, "c,3\na,1\nb,2\n"},      // lines 2 and 3 only
        {"", {0, 0}, ""},
    };
    for (const auto& c : cases) {
        showText(QString::fromUtf8(c.text));
        view().setSelectedRange(c.selection);
        run("menuSortDelimitedColumn:");
        EXPECT_EQ(view().string(), QString::fromUtf8(c.expected)) << c.text;
        if (view().string() != QString::fromUtf8(c.text)) {
            view().undo();
            EXPECT_EQ(view().string(), QString::fromUtf8(c.text)) << "one undo step";
        }
    }
}

TEST_F(EditorTextCommandsTest, EncodingAndLineEndingChoicesComeFromTheItem)
{
    const std::shared_ptr<Document> document = showText(QStringLiteral("text"));
    QAction item;
    item.setData(QStringLiteral("crlf"));
    run("menuSetLineEnding:", &item);
    EXPECT_EQ(document->lineEnding, LineEnding::crlf);
    EXPECT_TRUE(document->isModified);

    document->isModified = false;
    run("menuSetLineEnding:", &item); // the same ending again changes nothing
    EXPECT_FALSE(document->isModified);

    item.setData(1);
    run("menuSetEncoding:", &item);
    EXPECT_EQ(document->encoding, TextEncoding::all()[1]);
    EXPECT_TRUE(document->isModified);
    document->isModified = false;
    run("menuSetEncoding:", &item); // the same encoding is still a change to save
    EXPECT_TRUE(document->isModified);

    for (const QVariant& wrong : {QVariant(-1), QVariant(qsizetype(TextEncoding::all().size())), QVariant(QStringLiteral("1"))}) {
        document->encoding = TextEncoding::utf8();
        item.setData(wrong);
        run("menuSetEncoding:", &item);
        EXPECT_EQ(document->encoding, TextEncoding::utf8());
    }
    EXPECT_EQ(view().string(), QStringLiteral("text"));
}

TEST_F(EditorTextCommandsTest, ReloadingWithAnEncodingAsksBeforeLosingEdits)
{
    const QUrl file = writeFile(QStringLiteral("a.txt"), QByteArray("on disk"));
    const std::shared_ptr<Document> document = showFile(file);
    type(QStringLiteral("edited "));
    ASSERT_TRUE(document->isModified);
    QAction item;
    item.setData(0);
    run("menuReloadWithEncoding:", &item); // the question is cancelled
    EXPECT_EQ(alertsShown.size(), 1);
    EXPECT_EQ(view().string(), QStringLiteral("edited on disk"));

    alertAnswers = {Platform::Alert::firstButtonReturn};
    run("menuReloadWithEncoding:", &item);
    EXPECT_EQ(view().string(), QStringLiteral("on disk"));
}

} // namespace
