/*
 * Drives the find and replace windows through their own fields, buttons and keys, then checks the
 * result list, status text, alerts, settings and files. A fake host stands in for the editor and
 * holds open documents as plain texts, while a temporary folder holds the files, the settings and
 * the backups. Searches and replaces finish later through the event loop, so a test presses, waits
 * with settle and only then reads results. Answers for alerts are queued before the step that
 * raises them.
 */
#include <tests/support/EventWait.h>
#include <Korvex/FindInFiles/FindInFilesController.h>
#include <Korvex/FindInFiles/FindInFilesHost.h>
#include <Korvex/FindInFiles/FindInFilesOutlineView.h>

#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <tests/support/AlertAnswers.h>
#include <tests/support/WindowCloseKeyCheck.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace {

using Mode = FindInFilesController::Mode;

// Open documents as plain texts; a "closed" one refuses a new text.
class FakeHost : public FindInFilesHost {
public:
    QHash<QUrl, QString> buffers;
    // A document listed here is still handed out for searching and refuses only the new text,
    // which imitates a tab closed between the search and the replace.
    QSet<QUrl> closedDuringRun;
    QList<std::pair<QString, int>> opened;

    QHash<QUrl, QString> openDocumentBuffers() override { return buffers; }
    // False means the text was not taken, either because the document is unknown or because it
    // counts as closed; its buffer then stays as it was.
    bool applyBufferText(const QString& text, const QUrl& url) override
    {
        if (!buffers.contains(url) || closedDuringRun.contains(url))
            return false;
        buffers[url] = text;
        return true;
    }
    void openFile(const QString& path, int line) override { opened.append({path, line}); }
    QSet<QUrl> modifiedOpenURLs() override { return {}; }
};

// Gives each test its own folder, settings file and backup place, so what one test saves does not
// reach the user's files or the next test.
class FindInFilesControllerTests : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Must come before a window is built, since a new window fills its options from the
        // settings.
        Platform::UserDefaults::setStandardFileOverride(m_folder.filePath(QStringLiteral("settings.json")));
        // The status and alert texts are compared word for word in this language, so it is fixed
        // here instead of following the machine.
        Platform::UserDefaults::standard().setString(QStringLiteral("AppLanguage"), QStringLiteral("traditionalChinese"));
        ReplaceJournal::baseDirectoryOverride = m_folder.filePath(QStringLiteral("Backups"));
        QDir().mkpath(rootPath());
        (void)BufferReplaceJournal::shared().takeChanges();
    }
    void TearDown() override
    {
        ReplaceJournal::baseDirectoryOverride.reset();
    }

    // A subfolder, so that the settings file, the backups and files meant to lie outside the
    // search are siblings of the searched folder, not part of it.
    QString rootPath() const { return m_folder.filePath(QStringLiteral("root")); }
    QString path(const QString& relative) const { return rootPath() + u'/' + relative; }
    // Uses the engine's own normalising, so that a buffer stored under this key is recognised as
    // the same file the search finds on disk.
    QUrl url(const QString& relative) const { return FindInFilesEngine::standardizedFileURL(QUrl::fromLocalFile(path(relative))); }
    void write(const QString& relative, const QByteArray& bytes) const
    {
        // QFile does not create missing folders, so a path such as "sub/b.txt" needs its parent
        // made first.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray read(const QString& relative) const
    {
        QFile file(path(relative));
        // The marker keeps a missing file apart from an empty one, which would otherwise both read
        // as no bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // The window comes with the root folder already filled in, so a test has only to set a query.
    // Options are read at construction: settings meant for the window must be stored before this
    // call.
    std::unique_ptr<FindInFilesController> make(Mode mode, bool openTabsOnly = false)
    {
        auto window = std::make_unique<FindInFilesController>(mode, openTabsOnly, &host);
        window->folderField()->setText(rootPath());
        return window;
    }
    // Until the run and everything it posted back are done.
    static bool settle(FindInFilesController& window)
    {
        const bool idle = QTest::qWaitFor([&] { return !window.isSearching(); }, eventWaitLimitMs);
        // Being idle is not the end: results posted to the event loop may still be waiting, and
        // this pause lets them arrive.
        QTest::qWait(60);
        // Asked a second time because something delivered during the pause may have started
        // another run, as the search after a replace does.
        return idle && !window.isSearching();
    }
    // Keeps the order of the model, so comparing with a list checks the sorting as well as the
    // contents.
    static QStringList listedPaths(const FindInFilesController& window)
    {
        QStringList paths;
        for (const auto& group : window.resultsModel()->groups())
            paths.append(group->relativePath);
        return paths;
    }

    FakeHost host;
    AlertAnswers alertAnswers;
    // These two refer into alertAnswers and have to stay declared after it, because members are
    // initialised in declaration order.
    std::vector<AlertAnswers::ShownAlert>& alerts = alertAnswers.alerts;
    std::deque<int>& answers = alertAnswers.answers;
    QTemporaryDir m_folder;
};

TEST_F(FindInFilesControllerTests, NewWindowsTakeTheirOptionsFromModeCommandAndSettings)
{
    const struct {
        Mode mode;
        bool openTabsOnly;
    } cases[] = {{Mode::find, false}, {Mode::find, true}, {Mode::replace, false}};
    for (const auto& c : cases) {
        const auto window = make(c.mode, c.openTabsOnly);
        const bool replace = c.mode == Mode::replace;
        EXPECT_EQ(window->openTabsCheckbox()->isChecked(), c.openTabsOnly);
        // Hidden files and ignore rules concern walking a folder, so both boxes are disabled while
        // only open tabs are searched.
        EXPECT_EQ(window->hiddenCheckbox()->isEnabled(), !c.openTabsOnly);
        EXPECT_EQ(window->gitignoreCheckbox()->isEnabled(), !c.openTabsOnly);
        EXPECT_TRUE(window->gitignoreCheckbox()->isChecked()) << "absent reads on";
        EXPECT_EQ(window->replaceField()->isHidden(), !replace);
        EXPECT_EQ(window->replaceButton()->isHidden(), !replace);
        EXPECT_EQ(window->preserveCaseCheckbox()->isHidden(), !replace);
        EXPECT_EQ(window->preserveCaseCheckbox()->isEnabled(), replace);
        // Multi-line depends on regex, which is off with the fresh settings of this test.
        EXPECT_FALSE(window->multilineCheckbox()->isEnabled());
        EXPECT_TRUE(window->cancelButton()->isHidden());
        EXPECT_TRUE(window->needsSearch());
    }

    // Turning regex off turns multi-line off; the setting keeps the earlier value
    // until the next save.
    auto& defaults = Platform::UserDefaults::standard();
    // Stored before the window is made, as the window reads them only while being built.
    defaults.setBool(QStringLiteral("FindFilesRegex"), true);
    defaults.setBool(QStringLiteral("FindFilesMultiLine"), true);
    defaults.setBool(QStringLiteral("FindFilesGitIgnore"), false);
    defaults.setString(QStringLiteral("FindFilesInclude"), QStringLiteral("*.c"));
    const auto window = make(Mode::find);
    EXPECT_TRUE(window->multilineCheckbox()->isEnabled());
    EXPECT_TRUE(window->multilineCheckbox()->isChecked());
    EXPECT_FALSE(window->gitignoreCheckbox()->isChecked());
    EXPECT_EQ(window->includeField()->text(), QStringLiteral("*.c"));
    window->regexCheckbox()->click();
    EXPECT_FALSE(window->multilineCheckbox()->isChecked());
    EXPECT_FALSE(window->multilineCheckbox()->isEnabled());
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("FindFilesRegex")));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("FindFilesMultiLine")));
    // A click on an unrelated box saves the options as they now stand, so the multi-line setting
    // goes from true to false here and not at the regex click.
    window->caseCheckbox()->click();
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("FindFilesMultiLine")));
}

// A search start saves the window's options as they stand, boxes set without a
// click among them, all in one write of the settings file: the first change
// signal already finds every one of them there. The folder becomes the recent
// workspace.
TEST_F(FindInFilesControllerTests, ASearchStartSavesEveryOptionInOneWrite)
{
    auto& defaults = Platform::UserDefaults::standard();
    const auto window = make(Mode::find);
    window->findField()->setText(QStringLiteral("needle"));
    // setChecked emits no clicked signal, so a save tied to clicks would miss these three boxes;
    // the search start has to read them itself.
    window->caseCheckbox()->setChecked(true);
    window->hiddenCheckbox()->setChecked(true);
    window->gitignoreCheckbox()->setChecked(false);
    window->includeField()->setText(QStringLiteral("*.c"));
    window->excludeField()->setText(QStringLiteral("*.o"));
    QList<QJsonObject> onDisk;
    const auto connection = QObject::connect(&defaults, &Platform::UserDefaults::changed, [&] {
        // Read from disk inside the signal, as the settings object could already hold values that
        // have not been written. An unreadable file gives an empty object, which fails the
        // comparison below.
        QFile file(defaults.filePath());
        onDisk.append(file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject());
    });
    window->searchPressed();
    // Disconnected before the wait, so only writes made during the press itself are collected.
    QObject::disconnect(connection);
    ASSERT_TRUE(settle(*window));
    ASSERT_FALSE(onDisk.isEmpty());
    // Options the test never touched are expected as well, with false: the save writes the whole
    // set, not just what changed.
    const QJsonObject expected{
        {"FindFilesCase", true}, {"FindFilesRegex", false}, {"FindFilesWholeWord", false},
        {"FindFilesMultiLine", false}, {"FindFilesPreserveCase", false}, {"FindFilesHidden", true},
        {"FindFilesGitIgnore", false}, {"FindFilesInclude", "*.c"}, {"FindFilesExclude", "*.o"}};
    // Only the first snapshot counts. If the options were written one at a time, it would lack the
    // later keys.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(onDisk.first().value(it.key()), *it) << it.key().toStdString();
    EXPECT_EQ(defaults.url(RecentItemsManager::workspaceKey), QUrl::fromLocalFile(rootPath()));
}

// A filter left by Replace in Files stays with the folder searches: Find in Open
// Tabs starts without one, finds every open tab, and what is typed there does
// not reach the next folder search either. Each window shows what it uses.
TEST_F(FindInFilesControllerTests, FindInOpenTabsUsesNoFilterLeftByAFolderSearch)
{
    // Both files exist on disk and as open documents, so the folder search and the open tabs
    // search could each list both; only the filter makes the difference.
    write(QStringLiteral("a.csv"), "needle");
    write(QStringLiteral("b.txt"), "needle");
    host.buffers.insert(url(QStringLiteral("a.csv")), QStringLiteral("needle"));
    host.buffers.insert(url(QStringLiteral("b.txt")), QStringLiteral("needle"));
    auto& defaults = Platform::UserDefaults::standard();
    {
        const auto replace = make(Mode::replace);
        replace->includeField()->setText(QStringLiteral("*.csv"));
        replace->excludeField()->setText(QStringLiteral("*.min.js"));
        replace->findField()->setText(QStringLiteral("needle"));
        // Starting the search is what stores the two filters; the window is then destroyed at the
        // end of this block, before the next one opens.
        replace->searchPressed();
        ASSERT_TRUE(settle(*replace));
        EXPECT_EQ(listedPaths(*replace), QStringList{"a.csv"});
    }
    const auto tabs = make(Mode::find, true);
    EXPECT_TRUE(tabs->includeField()->text().isEmpty());
    EXPECT_TRUE(tabs->excludeField()->text().isEmpty());
    tabs->findField()->setText(QStringLiteral("needle"));
    tabs->searchPressed();
    ASSERT_TRUE(settle(*tabs));
    EXPECT_EQ(listedPaths(*tabs), (QStringList{"a.csv", "b.txt"}));
    // A filter typed here still works for this window, cutting the list from two files to one, but
    // the stored "*.csv" must survive the search.
    tabs->includeField()->setText(QStringLiteral("*.txt"));
    tabs->searchPressed();
    ASSERT_TRUE(settle(*tabs));
    EXPECT_EQ(listedPaths(*tabs), QStringList{"b.txt"});
    EXPECT_EQ(defaults.string(QStringLiteral("FindFilesInclude")), QStringLiteral("*.csv"));
    EXPECT_EQ(make(Mode::find)->includeField()->text(), QStringLiteral("*.csv"));
    EXPECT_EQ(make(Mode::find)->excludeField()->text(), QStringLiteral("*.min.js"));
}

// Also checks that the run is asynchronous: the buttons switch as soon as the search is pressed,
// before any result has arrived.
TEST_F(FindInFilesControllerTests, ASearchListsItsMatchesAndReturnOpensAMatchOrFoldsAFile)
{
    write(QStringLiteral("a.c"), "int needle;\nneedle();\n");
    write(QStringLiteral("sub/b.txt"), "no match\nthe needle\n");
    write(QStringLiteral("c.txt"), "nothing");
    // An open document wins over its file; one outside the folder stays out of a folder search.
    host.buffers.insert(url(QStringLiteral("c.txt")), QStringLiteral("unsaved needle"));
    host.buffers.insert(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("outside.txt"))), QStringLiteral("needle"));
    const auto window = make(Mode::find);
    window->findField()->setText(QStringLiteral("needle"));
    window->searchPressed();
    EXPECT_TRUE(window->isSearching());
    EXPECT_FALSE(window->searchButton()->isEnabled());
    EXPECT_FALSE(window->cancelButton()->isHidden());
    ASSERT_TRUE(settle(*window));

    // Sorted by relative path, with c.txt in its place among the others although its match comes
    // from the open document and not from disk.
    EXPECT_EQ(listedPaths(*window), (QStringList{"a.c", "c.txt", "sub/b.txt"}));
    // Two matches in a.c, one in the text of c.txt and one in sub/b.txt make 4 in 3 files. The
    // outside document would have made it 5 in 4.
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("3 個檔案，4 筆結果"));
    EXPECT_TRUE(window->cancelButton()->isHidden());
    EXPECT_TRUE(window->searchButton()->isEnabled());
    EXPECT_EQ(RecentItemsManager::shared().recentWorkspaceURL(), QUrl::fromLocalFile(rootPath()));
    FindInFilesOutlineView* list = window->outlineView();
    const QModelIndex file = window->resultsModel()->index(0, 0);
    EXPECT_TRUE(list->isExpanded(file));

    // On a file row Return and Enter both toggle the fold, and neither opens anything, which the
    // empty list of opened files confirms.
    list->setCurrentIndex(file);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isExpanded(file));
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_TRUE(list->isExpanded(file));
    EXPECT_TRUE(host.opened.isEmpty());

    // Row 1 under the file is its second match, "needle();" on the second line. Lines passed to
    // the host count from 1, so it must receive 2.
    list->setCurrentIndex(window->resultsModel()->index(1, 0, file));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(host.opened.size(), 1);
    EXPECT_EQ(host.opened[0], (std::pair<QString, int>{path(QStringLiteral("a.c")), 2}));
}

TEST_F(FindInFilesControllerTests, ASearchThatCannotStartOrFailsSaysWhy)
{
    write(QStringLiteral("a.c"), "needle");
    auto window = make(Mode::find);
    window->searchPressed();
    EXPECT_EQ(window->beepCountForTesting(), 1) << "empty query";
    EXPECT_FALSE(window->isSearching());

    window->findField()->setText(QStringLiteral("needle"));
    window->folderField()->clear();
    window->searchPressed();
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("請選擇有效的資料夾"));
    // The folder is still empty, but with open tabs chosen it is no longer required; now the host
    // having no documents is what stops the search.
    window->openTabsCheckbox()->click();
    window->searchPressed();
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("沒有已開啟的分頁"));
    // Each refused start beeps once: the empty query, the missing folder, and no open tabs.
    EXPECT_EQ(window->beepCountForTesting(), 3);
    EXPECT_FALSE(window->isSearching());

    // Open tabs without a folder: the folder of an open document is the root.
    host.buffers.insert(url(QStringLiteral("a.c")), QStringLiteral("needle in the buffer"));
    window->searchPressed();
    ASSERT_TRUE(settle(*window));
    EXPECT_EQ(listedPaths(*window), QStringList{"a.c"});
    // The file on disk holds only "needle", so the longer line shows that the buffer was searched.
    EXPECT_EQ(window->resultsModel()->groups()[0]->matches[0].lineText, QStringLiteral("needle in the buffer"));

    window->regexCheckbox()->click();
    window->findField()->setText(QStringLiteral("(unclosed"));
    window->searchPressed();
    ASSERT_TRUE(settle(*window));
    EXPECT_TRUE(window->statusLabel()->text().startsWith(QStringLiteral("Regex 錯誤: "))) << qPrintable(window->statusLabel()->text());
    // The previous search had listed a.c, so no rows means that a failed search also clears the
    // old results.
    EXPECT_EQ(window->resultsModel()->rowCount(), 0);
    EXPECT_FALSE(window->lastOutcome().has_value());
}

TEST_F(FindInFilesControllerTests, EscapeInTheListClosesTheWindowAndStopsItsRun)
{
    // 400 files in eight folders (i / 50 gives 0 to 7) give the run enough work that it should
    // still be going when Escape arrives.
    for (int i = 0; i < 400; ++i)
        write(QStringLiteral("d%1/f%2.txt").arg(i / 50).arg(i), "needle\n");
    const auto window = make(Mode::find);
    int closes = 0;
    window->onClose = [&closes] { ++closes; };
    window->show(nullptr);
    window->findField()->setText(QStringLiteral("needle"));
    window->searchPressed();
    ASSERT_TRUE(window->isSearching());
    QTest::keyClick(window->outlineView(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closes, 1);
    // Closing only hides the window. The test still owns the object, so the cancelled run can
    // finish and its status can be read.
    ASSERT_TRUE(settle(*window));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("已取消"));
    EXPECT_FALSE(window->lastOutcome().has_value());
    window->close();
    EXPECT_EQ(closes, 1) << "onClose runs once";
}

// Both windows are panels without the main menu: Escape and Ctrl+W close them
// from any field, as the close button does, also when they belong to a window
// whose menu gives Ctrl+W to Close Tab (a tool window shares its owner's keys).
TEST_F(FindInFilesControllerTests, EscapeAndCtrlWCloseBothWindowsFromAnyField)
{
    QMainWindow owner;
    QAction closeTab(QStringLiteral("Close Tab"));
    closeTab.setShortcut(Qt::CTRL | Qt::Key_W);
    closeTab.setShortcutContext(Qt::WindowShortcut);
    owner.addAction(&closeTab);
    int tabsClosed = 0;
    QObject::connect(&closeTab, &QAction::triggered, [&tabsClosed] { ++tabsClosed; });
    owner.show();
    // Both modes, both keys, two fields, with and without an owner make 16 windows, each built
    // anew because the key press closes it.
    for (const Mode mode : {Mode::find, Mode::replace}) {
        for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
            for (const bool inFolderField : {false, true}) {
                for (const bool owned : {false, true}) {
                    // Built directly and not through make, which has no way to pass an owner. Each
                    // window is destroyed at the end of its pass, before the owner.
                    auto window = std::make_unique<FindInFilesController>(mode, false, &host, owned ? &owner : nullptr);
                    int closes = 0;
                    window->onClose = [&closes] { ++closes; };
                    // The cast gives both branches of the conditional the common type QWidget*.
                    QWidget* focus = inFolderField ? static_cast<QWidget*>(window->folderField()) : window->findField();
                    EXPECT_TRUE(pressingClosesWindow(window.get(), focus, keys))
                        << int(mode) << " " << QKeySequence(keys).toString().toStdString() << (owned ? " owned" : "");
                    EXPECT_EQ(closes, 1);
                }
            }
        }
    }
    // Checked after all the passes: not one Ctrl+W may have reached the owner's action, even from
    // the windows it owns.
    EXPECT_EQ(tabsClosed, 0);
}

TEST_F(FindInFilesControllerTests, AReplaceConfirmsTheLastSearchsCountsReportsInOrderAndSearchesAgain)
{
    write(QStringLiteral("a.txt"), "needle needle");
    write(QStringLiteral("b.txt"), "needle");
    // The disk texts of open.txt and gone.txt do not contain the query, so a match in either can
    // come only from its buffer.
    write(QStringLiteral("open.txt"), "disk text");
    write(QStringLiteral("gone.txt"), "disk text");
    host.buffers.insert(url(QStringLiteral("open.txt")), QStringLiteral("unsaved needle"));
    host.buffers.insert(url(QStringLiteral("gone.txt")), QStringLiteral("needle too"));
    // Marked before the first search, yet still found and counted, because the mark affects only
    // the handing back of new text.
    host.closedDuringRun.insert(url(QStringLiteral("gone.txt")));
    const auto window = make(Mode::replace);
    window->findField()->setText(QStringLiteral("needle"));
    window->replaceField()->setText(QStringLiteral("done"));
    window->searchPressed();
    ASSERT_TRUE(settle(*window));

    // Unchanged results: Return in the replace field asks at once, with the
    // search's counts. Declining changes nothing.
    answers = {Platform::Alert::secondButtonReturn};
    QTest::keyClick(window->replaceField(), Qt::Key_Return);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("跨檔取代"));
    // Two matches in a.txt and one each in b.txt, open.txt and gone.txt: 5 in 4 files. The
    // document that will refuse its text is included, as nothing is known of that yet.
    EXPECT_EQ(alerts[0].informative, QStringLiteral("將修改 4 個檔案、5 處，並先備份原檔。要繼續嗎？"));
    EXPECT_FALSE(window->isSearching());
    EXPECT_EQ(read(QStringLiteral("a.txt")), "needle needle");

    // After an option change it searches first, then asks.
    window->caseCheckbox()->click();
    // Two answers are queued, one for the confirmation and one for the report after the replace.
    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    window->replacePressed();
    // The changed option makes the listed results stale, so a run starts and the number of alerts
    // stays at 1 until it has finished.
    EXPECT_TRUE(window->isSearching());
    EXPECT_EQ(alerts.size(), 1u);
    // The declined question, the new confirmation and the report make three. The wait that follows
    // covers the search started after the replace.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() >= 3; }, eventWaitLimitMs));
    ASSERT_TRUE(settle(*window));

    EXPECT_EQ(read(QStringLiteral("a.txt")), "done done");
    EXPECT_EQ(read(QStringLiteral("b.txt")), "done");
    EXPECT_EQ(read(QStringLiteral("open.txt")), "disk text") << "an open document changes in memory only";
    EXPECT_EQ(host.buffers.value(url(QStringLiteral("open.txt"))), QStringLiteral("unsaved done"));
    EXPECT_EQ(alerts[2].message, QStringLiteral("跨檔取代完成"));
    // Of the 5 matches in 4 files, the refused document takes away one of each, leaving 4 in 3; it
    // is reported on a line of its own.
    EXPECT_EQ(alerts[2].informative,
              QStringLiteral("已修改 3 個檔案，共 4 處。\n有 1 個分頁在取代期間關閉，未套用取代。\n"
                             "已建立備份，可用「復原上次跨檔取代」還原。"));
    // Only the document that took its new text can be given its old one back.
    const auto changes = BufferReplaceJournal::shared().takeChanges();
    ASSERT_EQ(changes.keys(), QList<QUrl>{url(QStringLiteral("open.txt"))});
    EXPECT_EQ(changes.begin()->before, QStringLiteral("unsaved needle"));
    EXPECT_EQ(changes.begin()->after, QStringLiteral("unsaved done"));
    // The search after the replace lists what is left: the document that was closed.
    EXPECT_EQ(listedPaths(*window), QStringList{"gone.txt"});
    EXPECT_TRUE(window->lastOutcome().has_value());

    // The journal gives the files back.
    const ReplaceJournal::UndoResult undone = ReplaceJournal::undoLast();
    // Two, not three: only a.txt and b.txt were changed on disk, while open.txt was changed in
    // memory and belongs to the buffer journal.
    EXPECT_EQ(undone.restored, 2);
    EXPECT_EQ(read(QStringLiteral("a.txt")), "needle needle");
}

TEST_F(FindInFilesControllerTests, AReplaceWithNothingFoundBeepsTwiceAndFindModeNeverReplaces)
{
    write(QStringLiteral("a.txt"), "hay");
    const auto window = make(Mode::replace);
    window->findField()->setText(QStringLiteral("needle"));
    // No search has been made yet, so the press has to search first. With no match the chain ends
    // there, and the user is not asked to confirm a replace of nothing.
    window->replacePressed();
    ASSERT_TRUE(settle(*window));
    EXPECT_EQ(window->beepCountForTesting(), 2);
    EXPECT_TRUE(alerts.empty());

    write(QStringLiteral("b.txt"), "needle");
    const auto finder = make(Mode::find);
    finder->findField()->setText(QStringLiteral("needle"));
    finder->searchPressed();
    ASSERT_TRUE(settle(*finder));
    // The finder has fresh results listed, so a replace would have something to work on; the mode
    // alone must stop it, with no run, no question and no change on disk.
    finder->replacePressed();
    EXPECT_FALSE(finder->isSearching());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(read(QStringLiteral("b.txt")), "needle");
}

} // namespace
