/*
 * Drives the shared command palette over a real editor window, by typing into its search field and
 * by following its row links, and checks which rows it offers, which one runs and on which editor.
 * A chosen row closes the palette first and acts later from the event loop, so the tests pump
 * events before they look at the effect. Project symbols arrive late in the same way and are added
 * to the rows already shown. The functions that build symbol rows are also tested directly,
 * without a window.
 */
#include "MenuTestSupport.h"

#include <Korvex/App/CommandPaletteController.h>
#include <Korvex/App/CommandPaletteSymbols.h>
#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/App/CommandPaletteRows.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

class CommandPaletteTest : public MenuWindowTest {
protected:
    // The palette is one object shared by the tests and holds a pointer to its editor while open,
    // so it is dismissed before the base class tears down, and the next test starts with it
    // closed.
    void TearDown() override
    {
        palette().dismiss();
        MenuWindowTest::TearDown();
    }

    static CommandPaletteController& palette() { return CommandPaletteController::shared(); }
    EditorViewController& editor() const { return window->editor(); }

    static QStringList titles(const std::vector<CommandPaletteController::Entry>& entries)
    {
        QStringList all;
        for (const auto& entry : entries)
            all.append(entry.title);
        return all;
    }

    // Sends key events, so the filter runs as it does for a user. The keys add to what the field
    // holds; callers open the palette just before, which leaves the field empty.
    static void typeQuery(const QString& text)
    {
        QTest::keyClicks(palette().searchField(), text);
    }
};

TEST_F(CommandPaletteTest, CommandModeListsTheFixedRowsThenEveryTheme)
{
    const std::vector<CommandPaletteController::Entry> entries = palette().buildCommandEntries(&editor());
    const auto& rows = CommandPaletteRows::commandRows();
    ASSERT_EQ(rows.size(), 29u);
    // The fixed rows take indexes 0 to 28, so index 29 below is the first built-in theme. The sum
    // follows the number of themes, and adding one does not break the test.
    ASSERT_EQ(entries.size(), 29u + size_t(EditorTheme::allThemes().size() + ThemeManager::shared().customEditorThemes().size()));
    EXPECT_EQ(entries[0].title, QStringLiteral("新增分頁"));
    EXPECT_EQ(entries[28].title, QStringLiteral("重新載入目前檔案"));
    EXPECT_EQ(entries[29].title, QStringLiteral("套用主題：") + EditorTheme::allThemes().front().name);
    // Shortcuts are this desktop's keys for the same menu commands; switches show none.
    EXPECT_EQ(entries[0].detail, QKeySequence(Qt::CTRL | Qt::Key_T).toString(QKeySequence::NativeText));
    EXPECT_EQ(entries[2].detail, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O).toString(QKeySequence::NativeText));
    EXPECT_TRUE(entries[13].detail.isEmpty());

    // Every row sends a command some menu item sends too.
    for (const auto& row : rows)
        EXPECT_TRUE(itemWithSelector(MainMenu::installed(), row.selector)) << row.selector.toStdString();
}

TEST_F(CommandPaletteTest, OpensOverTheEditorWindowAndRunsTheHighlightedRowAfterClosing)
{
    palette().show(&editor());
    EXPECT_TRUE(palette().isVisible());
    EXPECT_EQ(palette().editor(), &editor());
    EXPECT_TRUE(palette().searchField()->text().isEmpty());
    // QRect takes its centre from inclusive edges: a frame starting at 0 and 900 wide has its
    // centre at 449, not 450. The palette's place must agree with that rounding exactly.
    EXPECT_EQ(palette().x() + palette().width() / 2, window->frameGeometry().center().x());
    EXPECT_EQ(palette().y(), window->frameGeometry().top() + 80);

    const qsizetype tabs = editor().tabBarController()->documents().size();
    // Types the shortcut's text, not a title, which shows that the filter also searches the key
    // shown beside a row.
    typeQuery(QKeySequence(Qt::CTRL | Qt::Key_T).toString(QKeySequence::NativeText));
    ASSERT_EQ(palette().model().filteredCount(), 1);
    ASSERT_EQ(palette().model().filtered(0).title, QStringLiteral("新增分頁"));
    QTest::keyClick(palette().searchField(), Qt::Key_Return);
    EXPECT_FALSE(palette().isVisible());
    EXPECT_EQ(palette().editor(), nullptr);
    EXPECT_EQ(editor().tabBarController()->documents().size(), tabs);  // not yet: after the palette closed
    MemoryAuditRunner::pumpUntil([&] { return editor().tabBarController()->documents().size() == tabs + 1; });
    // The wait's outcome is not looked at, so the count is checked again here.
    EXPECT_EQ(editor().tabBarController()->documents().size(), tabs + 1);

    // With no row left, Return only closes; Escape closes too.
    palette().show(&editor());
    typeQuery(QStringLiteral("zzzz"));
    QTest::keyClick(palette().searchField(), Qt::Key_Return);
    EXPECT_FALSE(palette().isVisible());
    palette().show(&editor());
    QTest::keyClick(palette().searchField(), Qt::Key_Escape);
    EXPECT_FALSE(palette().isVisible());
    // Gives an action queued by mistake time to run; without this pause the count below would pass
    // before such an action could add a tab.
    MemoryAuditRunner::pump(0.05);
    EXPECT_EQ(editor().tabBarController()->documents().size(), tabs + 1);
}

TEST_F(CommandPaletteTest, KeysMoveTheHighlightAndAClickRunsTheClickedRow)
{
    palette().show(&editor());
    QTest::keyClick(palette().searchField(), Qt::Key_Down);
    QTest::keyClick(palette().searchField(), Qt::Key_Down);
    // Two steps down reach index 2, so the highlight starts on the first row, index 0.
    EXPECT_EQ(palette().model().selectedIndex(), 2);
    QTest::keyClick(palette().searchField(), Qt::Key_Up);
    EXPECT_EQ(palette().model().selectedIndex(), 1);

    // "命令面板…" reopens the palette once it closed; "前往符號…" in symbol mode.
    EXPECT_FALSE(palette().handleLink(QUrl(QStringLiteral("korvex://symbol/9"))));
    ASSERT_TRUE(palette().handleLink(QUrl(QStringLiteral("korvex://command/8"))));
    EXPECT_FALSE(palette().isVisible());
    MemoryAuditRunner::pumpUntil([&] { return palette().isVisible(); });
    EXPECT_TRUE(palette().isVisible());
    EXPECT_TRUE(palette().isSymbolMode());
    EXPECT_EQ(palette().editor(), &editor());
    palette().dismiss();

    palette().show(&editor());
    ASSERT_TRUE(palette().handleLink(QUrl(QStringLiteral("korvex://command/9"))));
    // Waits for the mode as well as for visibility, since the palette has been closed by the link
    // and must come back listing commands.
    MemoryAuditRunner::pumpUntil([&] { return palette().isVisible() && !palette().isSymbolMode(); });
    EXPECT_TRUE(palette().isVisible());
    EXPECT_FALSE(palette().isSymbolMode());
}

// "Duplicate Line" is also part of "Remove Duplicate Lines", which comes first
// in the list: typed in full, the title still runs its own command.
TEST_F(CommandPaletteTest, ATitleTypedInFullRunsThatCommandNotALongerOne)
{
    setLanguage(AppLanguage::english);
    EditorTextView& text = *editor().editorTextView();
    // The text tells the two commands apart: duplicating the first line gives a, a, a, b, while
    // removing duplicates would give a, b. Either one changes the text, so the wait below ends in
    // both cases and the comparison decides.
    text.setString(QStringLiteral("a\na\nb"));
    text.setSelectedRange({0, 0});
    palette().show(&editor());
    typeQuery(QStringLiteral("Duplicate Line"));
    // Both titles contain the typed words, so both rows stay; the exact title is moved ahead of
    // the one that precedes it in the full list.
    ASSERT_EQ(palette().model().filteredCount(), 2);
    EXPECT_EQ(palette().model().filtered(0).title, QStringLiteral("Duplicate Line"));
    EXPECT_EQ(palette().model().filtered(1).title, QStringLiteral("Remove Duplicate Lines"));
    QTest::keyClick(palette().searchField(), Qt::Key_Return);
    MemoryAuditRunner::pumpUntil([&] { return text.string() != QStringLiteral("a\na\nb"); });
    EXPECT_EQ(text.string(), QStringLiteral("a\na\na\nb"));
}

TEST_F(CommandPaletteTest, ARowWhoseEditorHasGoneDoesNothing)
{
    DocumentWindow* second = delegate->createNewDocumentWindow();
    // The entries are built while the second window is open and outlive it, as rows would if their
    // window closed under an open palette.
    std::vector<CommandPaletteController::Entry> entries = palette().buildCommandEntries(&second->editor());
    second->close();
    MemoryAuditRunner::pumpUntil([&] { return delegate->windowControllers().size() == 1; });
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    const qsizetype tabs = editor().tabBarController()->documents().size();
    // The action must notice that its editor is gone, and must not fall back to the window that is
    // still open, whose tabs are counted here.
    entries[0].action();  // 新增分頁, for the closed window's editor
    EXPECT_EQ(editor().tabBarController()->documents().size(), tabs);
}

TEST(CommandPaletteSymbols, FileRowsComeFromTheGrammarElseFromDeclarations)
{
    const auto rows = CommandPaletteSymbols::fileRows(QStringLiteral("def parse():\n    pass\n\nclass Reader:\n    pass\n"), QStringLiteral("py"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, QStringLiteral("parse"));
    EXPECT_EQ(rows[0].line, 1);
    EXPECT_EQ(rows[1].title, QStringLiteral("Reader"));
    EXPECT_EQ(rows[1].line, 4);
    EXPECT_TRUE(rows[1].detail.endsWith(QStringLiteral(" · 第 4 行"))) << rows[1].detail.toStdString();

    // Without grammar symbols: the declaration keywords; one row per name and line.
    const auto plain = CommandPaletteSymbols::fileRows(
        QStringLiteral("x\nfunc render\nlet a = 1; let a = 2\nvar a\nfunc"), QStringLiteral("txt"));
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].title, QStringLiteral("render"));
    EXPECT_EQ(plain[0].detail, QStringLiteral("symbol · 第 2 行"));
    EXPECT_EQ(plain[1].line, 3);
    EXPECT_EQ(plain[2].line, 4);

    // The text is 600,010 characters long, beyond the size that is searched, so even the plain
    // declaration on its first line gives no row.
    EXPECT_TRUE(CommandPaletteSymbols::fileRows(QStringLiteral("func big\n") + QString(600'001, QLatin1Char('x')), QStringLiteral("txt")).empty());
}

TEST(CommandPaletteSymbols, ProjectRowsLeaveOutTheShownFileAndStopAtTheirLimit)
{
    const QUrl shown = QUrl::fromLocalFile(QStringLiteral("/p/shown.swift"));
    const QUrl other = QUrl::fromLocalFile(QStringLiteral("/p/src/other.swift"));
    std::vector<ProjectSymbolIndex::Symbol> symbols{{QStringLiteral("inShown"), QStringLiteral("function"), shown, 3},
                                                    {QStringLiteral("elsewhere"), QStringLiteral("class"), other, 12}};
    auto rows = CommandPaletteSymbols::projectRows(symbols, shown);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, QStringLiteral("elsewhere"));
    // The detail shows the bare file name to stay short, while the row's path keeps the full
    // location needed to open the file.
    EXPECT_EQ(rows[0].detail, QStringLiteral("class · other.swift:12"));
    EXPECT_EQ(rows[0].path, QStringLiteral("/p/src/other.swift"));

    symbols.assign(1000, {QStringLiteral("s"), QStringLiteral("function"), other, 1});
    symbols[0].url = shown;
    // The limit of 800 counts symbols before the shown file's are left out: of the first 800, the
    // one at index 0 is dropped and 799 remain. Equal symbols are not merged here.
    EXPECT_EQ(CommandPaletteSymbols::projectRows(symbols, shown).size(), 799u);
}

TEST_F(CommandPaletteTest, ProjectSymbolsArriveOnlyForTheNewestOpening)
{
    QTemporaryDir project;
    ASSERT_TRUE(QDir(project.path()).mkdir(QStringLiteral(".git")));
    // A failed ASSERT in the lambda leaves the lambda, not the test. The file is closed, and so
    // written out, when the lambda returns.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(project.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("main.py"), "def shown():\n    pass\n");
    write(QStringLiteral("lib.py"), "def helper():\n    pass\n");
    // The index keeps results between lookups, so they are cleared to have the rows below come
    // from the files just written.
    ProjectSymbolIndex::clearCache();
    editor().openDocument(QUrl::fromLocalFile(project.filePath(QStringLiteral("main.py"))));
    ASSERT_EQ(editor().editorTextView()->string(), QStringLiteral("def shown():\n    pass\n"));

    // Opened twice in a row, so two lookups are asked for. If the older result were accepted too,
    // helper would be listed twice.
    palette().showSymbols(&editor());
    palette().showSymbols(&editor());
    // The open file's own symbols are there at once, before any event is handled; helper, from the
    // other file, comes later. The index's own entry for shown is left out because that file is
    // the one on screen.
    EXPECT_EQ(titles(palette().model().entries()), QStringList{QStringLiteral("shown")});
    MemoryAuditRunner::pumpUntil([&] { return palette().model().entries().size() >= 2; });
    // and no other row follows.
    MemoryAuditRunner::pump(0.1);
    EXPECT_EQ(titles(palette().model().entries()), (QStringList{QStringLiteral("shown"), QStringLiteral("helper")}));

    // A result that comes back after a switch to command mode is dropped.
    palette().showSymbols(&editor());
    palette().show(&editor());
    // Counted before events are pumped, so a symbol row added late to the command list would show
    // as a larger number below.
    const size_t commandRows = palette().model().entries().size();
    MemoryAuditRunner::pump(0.2);
    EXPECT_EQ(palette().model().entries().size(), commandRows);
}

} // namespace
