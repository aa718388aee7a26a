/*
 * Opens a compare window over real files in a scratch folder, triggers its popup menus and the
 * Edit items of its menu bar, and checks the effect on the view, the panes, the clipboard or the
 * disk. The fixture writes the files, opens both windows and waits until the view reports no
 * comparison running, so a test body starts from a settled diff. Popup menus are built afresh for
 * a test step and their items found by visible title. Effects may arrive late, so the tests pump
 * events until a condition holds and then assert it.
 */
#include "MenuTestSupport.h"

#include <tests/support/MenuLeaves.h>

#include <CompareUI/CompareCommandIds.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <CompareCore/CompareDocument.h>

#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MacroManager.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/MacroLibrary.h>
#include <Platform/Text/TextView.h>
#include <Platform/UI/SavePanel.h>

#include <QFile>
#include <QMenuBar>
#include <QGuiApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMainWindow>
#include <QTest>

#include <memory>

namespace {

// A document window showing other.txt behind a compare window of left.txt and
// right.txt, shown and active.
class CompareMenuCommandTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        ASSERT_TRUE(m_files.isValid());
        write(u"left.txt"_qs, "left\nsame\n");
        write(u"right.txt"_qs, "right\nsame\n");
        write(u"other.txt"_qs, "other\n");
        // Opened before the comparison because a later case expects the right file menu to offer
        // other.txt by name.
        delegate->openDocument(url(u"other.txt"_qs));
        delegate->openCompare(url(u"left.txt"_qs), url(u"right.txt"_qs));
        ASSERT_NE(delegate->compareWindowController(), nullptr);
        window = delegate->compareWindowController()->window();
        view = delegate->compareWindowController()->compareViewController();
        waitForDiff();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override
    {
        // The hook is static and a test may have stored a lambda that captures this fixture, so it
        // is emptied before the fixture is destroyed.
        Platform::SavePanel::answerHookForTesting = {};
        MenuTest::TearDown();
    }

    QUrl url(const QString& name) const { return QUrl::fromLocalFile(m_files.filePath(name)); }
    // WriteOnly truncates, so writing "fresh\n" over "L2\nsame\n" leaves six bytes and no tail of
    // the old text. The QFile closes as the helper returns, which puts the bytes on disk before a
    // reload is triggered.
    void write(const QString& name, const QByteArray& text)
    {
        QFile file(m_files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Opens the file anew on each call, so polling sees the latest contents. A file that does not
    // exist yet reads as empty, which keeps a condition on saved-as.txt false until the save has
    // happened.
    QByteArray read(const QString& name) const
    {
        QFile file(m_files.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The pump's own result is not used; the assertion afterwards is what turns a comparison that
    // never finishes into a failure.
    void waitForDiff()
    {
        MemoryAuditRunner::pumpUntil([this] { return !view->isComparingForTesting(); });
        ASSERT_FALSE(view->isComparingForTesting());
    }
    // An empty document gives an empty string here, since value(0) does not fail on a missing
    // index.
    QString firstLine(DiffSide side) const { return view->pane(side)->document().sourceLines().value(0); }

    enum class Menu { leftFile, rightFile, ignore, more };
    // The caller owns the returned menu; the tests hold it in a unique_ptr, and the items found in
    // it die with it.
    QMenu* make(Menu menu) const
    {
        switch (menu) {
        case Menu::leftFile: return view->makeFileMenu(DiffSide::left);
        case Menu::rightFile: return view->makeFileMenu(DiffSide::right);
        case Menu::ignore: return view->makeIgnoreMenu();
        case Menu::more: return view->makeMoreMenu();
        }
        return nullptr;
    }
    // Compares the whole title, so the ellipsis in 另存新檔… counts. The first match wins, and null
    // means that no item has the title.
    static QAction* itemTitled(const QMenu* menu, const QString& title)
    {
        for (QAction* item : menuLeaves(menu)) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }

    QWidget* window = nullptr;
    CompareViewController* view = nullptr;

private:
    QTemporaryDir m_files;
};

// Works in two passes: the first only looks up the commands of the four menus in the registry, the
// second triggers chosen items and waits for their effect.
TEST_F(CompareMenuCommandTest, EveryItemSendsARegisteredCommandThatDoesWhatTheItemDid)
{
    const CommandRegistry& registry = CommandRegistry::shared();
    for (Menu kind : {Menu::leftFile, Menu::rightFile, Menu::ignore, Menu::more}) {
        std::unique_ptr<QMenu> menu(make(kind));
        for (QAction* item : menuLeaves(menu.get())) {
            const QString id = item->property(CompareCommandIds::itemProperty).toString();
            // The one item allowed to carry no command id is the placeholder for an empty recent
            // list, and it must be disabled because choosing it could do nothing.
            if (id.isEmpty()) {
                EXPECT_EQ(item->text(), u"無最近開啟檔案") << "an item without a command";
                EXPECT_FALSE(item->isEnabled());
                continue;
            }
            EXPECT_NE(registry.find(id, CommandReceiver::compareWindow), nullptr) << id.toStdString();
            EXPECT_NE(registry.description(id), nullptr) << id.toStdString();
        }
    }

    // Answers the save panel with a fixed file, so 另存新檔… completes without a user.
    Platform::SavePanel::answerHookForTesting = [this](const Platform::SavePanel&) {
        return std::optional<QUrl>(url(u"saved-as.txt"_qs));
    };
    // Replaces just the first line, so "left\nsame\n" becomes "L1\nsame\n" and the second line
    // shows that the whole document was saved.
    const auto edit = [this](DiffSide side, const QString& line) {
        view->pane(side)->document().replaceSourceLines(IndexRange{0, 1}, {line});
    };
    struct Case {
        Menu menu;
        const char* title;
        std::function<void()> before;
        std::function<bool()> done;
    };
    // The order matters, because a case starts from what the earlier ones left. Reloading both
    // sides puts "fresh" on the left, which is the text 另存新檔… must then write, and swapping moves
    // right.txt to the left before other.txt is chosen for the right. Closing comes last since it
    // hides the window.
    const Case cases[] = {
        {Menu::ignore, "忽略大小寫", {}, [&] { return view->options().ignoreCase; }},
        {Menu::ignore, "空白數量", {}, [&] { return view->options().whitespace == WhitespaceMode::amount; }},
        {Menu::ignore, "忽略空白", {}, [&] { return view->options().whitespace == WhitespaceMode::none; }},
        {Menu::more, "儲存左邊", [&] { edit(DiffSide::left, u"L1"_qs); }, [&] { return read(u"left.txt"_qs) == "L1\nsame\n"; }},
        {Menu::more, "儲存右邊", [&] { edit(DiffSide::right, u"R1"_qs); },
         [&] { return read(u"right.txt"_qs) == "R1\nsame\n"; }},
        {Menu::more, "儲存兩邊", [&] { edit(DiffSide::left, u"L2"_qs), edit(DiffSide::right, u"R2"_qs); },
         [&] { return read(u"left.txt"_qs) == "L2\nsame\n" && read(u"right.txt"_qs) == "R2\nsame\n"; }},
        {Menu::rightFile, "重新載入", [&] { write(u"right.txt"_qs, "reloaded\n"); },
         [&] { return firstLine(DiffSide::right) == u"reloaded"; }},
        {Menu::more, "重新載入兩邊", [&] { write(u"left.txt"_qs, "fresh\n"); },
         [&] { return firstLine(DiffSide::left) == u"fresh"; }},
        {Menu::more, "另存新檔…", {}, [&] { return read(u"saved-as.txt"_qs) == "fresh\n"; }},
        {Menu::more, "交換左右", {}, [&] { return view->leftURL() == url(u"right.txt"_qs); }},
        {Menu::rightFile, "other.txt", {}, [&] { return view->rightURL() == url(u"other.txt"_qs); }},
        {Menu::leftFile, "選擇檔案…", {},
         [&] {
             // Null until the chooser exists, so polling goes on. The dialog is left open here and
             // the closing case deletes it first.
             auto* chooser = window->findChild<QFileDialog*>();
             return chooser && chooser->isVisible();
         }},
        {Menu::more, "關閉", [&] { delete window->findChild<QFileDialog*>(); }, [&] { return !window->isVisible(); }},
    };
    for (const Case& test : cases) {
        if (test.before)
            test.before();
        // Built after the preparing step, so the items can reflect the edit or file change just
        // made.
        std::unique_ptr<QMenu> menu(make(test.menu));
        QAction* item = itemTitled(menu.get(), QString::fromUtf8(test.title));
        ASSERT_NE(item, nullptr) << test.title;
        ASSERT_TRUE(item->isEnabled()) << test.title;
        item->trigger();
        MemoryAuditRunner::pumpUntil(test.done);
        EXPECT_TRUE(test.done()) << test.title;
        // Reloading, swapping or choosing a file can start a new comparison, which has to end
        // before the next case touches the panes.
        waitForDiff();
    }
}

// The main menu's Edit items, shown in the compare window while the caret is
// in one of its panes: offered as in a document window, and acting on that pane.
TEST_F(CompareMenuCommandTest, TheEditMenuServesThePaneThatHoldsTheCaret)
{
    Platform::TextView* pane = view->pane(DiffSide::right)->textView();
    ASSERT_NE(pane, nullptr);
    pane->setFocus(Qt::MouseFocusReason);
    // The Edit commands carry no pane of their own and act where the focus is, so the test goes on
    // only once the window reports this pane.
    MemoryAuditRunner::pumpUntil([&] { return window->focusWidget() == pane; });
    ASSERT_EQ(window->focusWidget(), pane);

    QMenuBar* bar = qobject_cast<QMainWindow*>(window)->menuBar();
    ASSERT_NE(bar, nullptr);
    const auto shownItem = [&](const char* selector) {
        QAction* item = itemWithSelector(bar, QString::fromLatin1(selector));
        if (!item)
            return item;
        // As the menu validates its items when it opens.
        if (auto* menu = qobject_cast<QMenu*>(item->parent()))
            Q_EMIT menu->aboutToShow();
        return item;
    };
    // These are expected to be enabled before the test has typed or selected anything, undo and
    // redo included.
    for (const char* selector : {"undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:"}) {
        QAction* item = shownItem(selector);
        ASSERT_NE(item, nullptr) << selector;
        EXPECT_TRUE(item->isEnabled()) << selector;
    }

    const QString before = pane->string();
    shownItem("selectAll:")->trigger();
    EXPECT_EQ(pane->selectedRange(), (Platform::TextRange{0, before.size()}));
    shownItem("copy:")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), before);
    // Collapses the selection left by selecting everything; otherwise the insertion would replace
    // the whole text instead of giving "typed right".
    pane->setSelectedRange(Platform::TextRange{0, 0});
    pane->insertText(QStringLiteral("typed "));
    waitForDiff();
    EXPECT_EQ(firstLine(DiffSide::right), u"typed right");
    // The six characters went in with one insertText call, so a single undo must take them all out
    // again.
    shownItem("undo:")->trigger();
    waitForDiff();
    EXPECT_EQ(firstLine(DiffSide::right), u"right");
    EXPECT_EQ(firstLine(DiffSide::left), u"left") << "the other pane is left alone";
}

// Macros play only into document windows, but a recording made while the compare
// window is key keeps its menu choices; the palette sends the same commands.
TEST_F(CompareMenuCommandTest, MacroRecordingAndThePaletteReachTheMenusCommands)
{
    // A separate recorder with its library in a scratch folder. The folder and library are
    // declared first so that they outlive the recorder built on them.
    QTemporaryDir macros;
    ASSERT_TRUE(macros.isValid());
    MacroLibrary library(macros.path(), Platform::UserDefaults::standard());
    MacroManager recorder(library);
    recorder.startRecording();
    std::unique_ptr<QMenu> ignore(make(Menu::ignore));
    itemTitled(ignore.get(), u"忽略大小寫"_qs)->trigger();
    recorder.stopRecording();
    // One chosen item gives one step, holding both the visible title and the command id as its
    // action name.
    ASSERT_EQ(recorder.steps.size(), 1u);
    EXPECT_EQ(recorder.steps.front().menuTitle, u"忽略大小寫"_qs);
    EXPECT_EQ(recorder.steps.front().actionName, QString::fromLatin1(CompareCommandIds::toggleIgnoreCase));
    EXPECT_TRUE(view->options().ignoreCase);

    const QString toggle = QString::fromLatin1(CompareCommandIds::toggleIgnoreCase);
    EXPECT_EQ(CommandRouter::state(toggle).checked, true);
    // The recorded click already turned the option on, so sending the same command again must turn
    // it off, and the reported check mark has to follow.
    ASSERT_TRUE(CommandRouter::send(toggle));
    EXPECT_FALSE(view->options().ignoreCase);
    EXPECT_EQ(CommandRouter::state(toggle).checked, false);
    // Without an item there is no side to act on.
    EXPECT_FALSE(CommandRouter::state(QString::fromLatin1(CompareCommandIds::reloadPane)).enabled);
}

} // namespace
