// The compare window's save against what other programs and the editor do to
// its file meanwhile, through the window's own save key, the application's file
// service and the real disk.
#include <tests/support/EventWait.h>

#include <CompareUI/CompareErrorPresenting.h>
#include <CompareUI/CompareHost.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareCodeTextView.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/CompareHost/EditorCompareLocalization.h>
#include <Korvex/CompareHost/EditorCompareSyntaxProvider.h>
#include <Korvex/CompareHost/EditorCompareThemeProvider.h>
#include <Korvex/Documents/Document.h>
#include <Platform/Text/Storage/UndoableEdit.h>
#include <Platform/UI/SavePanel.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

// Takes the place of the error display and keeps each description, so a case can require that a
// save reported no error at all.
class RecordedErrors final : public CompareErrorPresenting {
public:
    void presentCompareError(const Platform::Error& error, QWidget*) override { shown << error.description; }
    QStringList shown;
};

enum class Tab {
    none,       // the file is open in the compare window only
    untouched,  // also open in an editor tab, as read
    typing,     // also in a tab, with unsaved typing
    autosaved,  // also in a tab, whose typing autosave wrote to the file
};

// The questions a refused save asks, by their informative text.
enum class Question { none, changed, link, gone, editorText };

const QByteArray original = "first line\nsecond line\n";
const QByteArray otherProgram = "another program wrote this\n";
const QString typed = QStringLiteral("typed in the tab ");
const QString compareEdit = QStringLiteral("compare ");

// Wires a real window, host and file service to a temporary folder. Only the error display, the
// alert answers and the Save As panel are replaced, so the bytes checked afterwards are those the
// service put on disk.
class CompareSaveCheckTests : public ::testing::Test {
public:
    // Also called by the test body for each case, so it must build a complete new host and window
    // every time. The folder is a member and keeps its path throughout.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        errors = std::make_shared<RecordedErrors>();
        EditorCompareFileService::OpenDocuments open;
        // Reads tab through this whenever the service asks, so a document assigned after SetUp is
        // still found. A copy taken here would stay null.
        open.list = [this] {
            return tab ? QList<std::shared_ptr<Document>>{tab} : QList<std::shared_ptr<Document>>{};
        };
        // Notes every document the service reports as saved, which lets a case tell one report
        // from none or two.
        open.saved = [this](const std::shared_ptr<Document>& document) { savedTabs << document.get(); };
        host = std::make_shared<CompareHost>(std::make_shared<EditorCompareThemeProvider>(),
                                             std::make_shared<EditorCompareLocalization>(),
                                             std::make_shared<EditorCompareSyntaxProvider>(),
                                             std::make_shared<EditorCompareFileService>(std::move(open)), errors);
        window = std::make_unique<CompareWindowController>(host);
    }
    void TearDown() override
    {
        // The hook is static and its lambda refers to locals of a test body, so it must not
        // outlast the case. Clearing it twice does no harm, which matters because the test calls
        // TearDown itself before the framework does.
        Platform::SavePanel::answerHookForTesting = {};
        window.reset();
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    // Writes in place and follows a link at the name. The bytes are flushed when the QFile goes
    // out of scope, so they are on disk once this returns.
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The bytes at the name, links followed; none when no file is there.
    std::optional<QByteArray> bytes(const QString& name) const
    {
        QFile file(path(name));
        // nullopt means no file, while an existing empty file gives an empty array. The cases for
        // deleted files depend on that difference.
        if (!QFileInfo(path(name)).isFile() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    CompareViewController& view() const { return *window->compareViewController(); }

    // Runs the event loop until done() holds or the time limit passes. Running out of time isn't
    // reported here; the checks that follow have to notice the missing result.
    static void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < eventWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void waitForDiff()
    {
        QElapsedTimer timer;
        timer.start();
        while (view().isComparingForTesting() && timer.elapsed() < eventWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A fatal assertion leaves only this helper. The calling test is marked as failed but goes
        // on.
        ASSERT_FALSE(view().isComparingForTesting());
    }
    // Ctrl+S, as the window's key handling runs it.
    void pressSave()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"));
        ASSERT_TRUE(window->handleKeyEventForTesting(&press));
        // Gives events posted by the save a turn before the caller looks at the outcome.
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    std::shared_ptr<RecordedErrors> errors;
    std::shared_ptr<CompareHost> host;
    std::unique_ptr<CompareWindowController> window;
    std::shared_ptr<Document> tab;
    QList<Document*> savedTabs;
};

} // namespace

// Each case opens a.txt (left) and b.txt in the compare window, types into the
// left side, lets something happen to a.txt, presses the save key and answers
// the question. Then every byte of every file in the folder, the question
// asked, the side's state and the editor tab's text and undo are checked.
TEST_F(CompareSaveCheckTests, EveryOutsideEventBeforeASaveIsAskedAboutAndNothingIsLost)
{
    const QString a = path(QStringLiteral("a.txt"));
    // The edit goes in at position 0, so a completed save holds "compare first line" and then
    // "second line".
    const QByteArray saved = (compareEdit + QStringLiteral("first line\nsecond line\n")).toUtf8();
    struct Case {
        const char* name;
        Tab tab;
        std::function<void(CompareSaveCheckTests&)> outside;
        Question expectedQuestion;
        // What an index means depends on the question. For changed, 0 overwrites, 1 reloads and 2
        // cancels; for link and gone, 0 opens the Save As panel and 1 cancels; for editorText, 0
        // saves and 1 cancels.
        int answer;                        // the index of the button pressed
        // Empty stands for a panel that was cancelled, or for a case in which no panel opens.
        std::optional<QString> saveAsName;  // what the Save As panel answers
        // The full expected folder apart from b.txt. A nullopt value says that no file may exist
        // under the name, and a file whose name isn't listed fails the case.
        QMap<QString, std::optional<QByteArray>> files;
        bool sideStaysModified;
        QString tabText;         // the tab's text after the save
        // A save reaches the tab as one undoable edit, so one undo gives back what the tab held
        // before it: the original text for an untouched tab, the typed text for the others. After
        // a cancel, the same undo takes back the typing instead.
        QString tabTextAfterUndo;
    };
    const auto rewrite = [](CompareSaveCheckTests& t) { t.put(QStringLiteral("a.txt"), otherProgram); };
    const auto linkToOther = [](CompareSaveCheckTests& t) {
        // QFile::link doesn't replace an existing file, so the name has to be free first.
        QFile::remove(t.path(QStringLiteral("a.txt")));
        ASSERT_TRUE(QFile::link(t.path(QStringLiteral("other.txt")), t.path(QStringLiteral("a.txt"))));
    };
    const auto remove = [](CompareSaveCheckTests& t) { QFile::remove(t.path(QStringLiteral("a.txt"))); };
    const auto rename = [](CompareSaveCheckTests& t) {
        QFile::rename(t.path(QStringLiteral("a.txt")), t.path(QStringLiteral("moved.txt")));
    };
    const QString originalText = QString::fromUtf8(original);
    const QString typedText = typed + originalText;
    const QString savedText = QString::fromUtf8(saved);
    const std::optional<QByteArray> none;
    const Case cases[] = {
        {"untouched: saved without a question", Tab::none, {}, Question::none, 0, {},
         {{"a.txt", saved}, {"other.txt", "other\n"}}, false, {}, {}},
        {"changed by another program, overwrite", Tab::none, rewrite, Question::changed, 0, {},
         {{"a.txt", saved}, {"other.txt", "other\n"}}, false, {}, {}},
        {"changed by another program, reload", Tab::none, rewrite, Question::changed, 1, {},
         {{"a.txt", otherProgram}, {"other.txt", "other\n"}}, false, {}, {}},
        {"changed by another program, cancel", Tab::none, rewrite, Question::changed, 2, {},
         {{"a.txt", otherProgram}, {"other.txt", "other\n"}}, true, {}, {}},
        {"replaced by a link to another file, cancel", Tab::none, linkToOther, Question::link, 1, {},
         {{"a.txt", "other\n"}, {"other.txt", "other\n"}}, true, {}, {}},
        {"replaced by a link to another file, saved elsewhere", Tab::none, linkToOther, Question::link, 0,
         QStringLiteral("elsewhere.txt"),
         {{"a.txt", "other\n"}, {"other.txt", "other\n"}, {"elsewhere.txt", saved}}, false, {}, {}},
        {"deleted, cancel", Tab::none, remove, Question::gone, 1, {},
         {{"a.txt", none}, {"other.txt", "other\n"}}, true, {}, {}},
        {"deleted, saved where the panel says", Tab::none, remove, Question::gone, 0, QStringLiteral("elsewhere.txt"),
         {{"a.txt", none}, {"other.txt", "other\n"}, {"elsewhere.txt", saved}}, false, {}, {}},
        // The user may choose the old name in the panel: then it is made again.
        {"deleted, saved under its old name from the panel", Tab::none, remove, Question::gone, 0,
         QStringLiteral("a.txt"), {{"a.txt", saved}, {"other.txt", "other\n"}}, false, {}, {}},
        {"renamed, cancel", Tab::none, rename, Question::gone, 1, {},
         {{"a.txt", none}, {"moved.txt", original}, {"other.txt", "other\n"}}, true, {}, {}},
        {"deleted, Save As cancelled in the panel", Tab::none, remove, Question::gone, 0, {},
         {{"a.txt", none}, {"other.txt", "other\n"}}, true, {}, {}},
        {"open in a tab as read: the tab takes the save as an edit", Tab::untouched, {}, Question::none, 0, {},
         {{"a.txt", saved}, {"other.txt", "other\n"}}, false, savedText, originalText},
        {"open in a tab with unsaved typing, cancel", Tab::typing, {}, Question::editorText, 1, {},
         {{"a.txt", original}, {"other.txt", "other\n"}}, true, typedText, originalText},
        {"open in a tab with unsaved typing, save", Tab::typing, {}, Question::editorText, 0, {},
         {{"a.txt", saved}, {"other.txt", "other\n"}}, false, savedText, typedText},
        {"open in a tab whose typing was autosaved, overwrite", Tab::autosaved, {}, Question::changed, 0, {},
         {{"a.txt", saved}, {"other.txt", "other\n"}}, false, savedText, typedText},
        {"open in a tab whose typing was autosaved, cancel", Tab::autosaved, {}, Question::changed, 2, {},
         {{"a.txt", typedText.toUtf8()}, {"other.txt", "other\n"}}, true, typedText, originalText},
    };
    // The questions are recognised by their text, which is taken from the host under these keys,
    // so what the window asks must match the host's string exactly.
    const QMap<Question, QString> informative{
        {Question::changed, host->string(QStringLiteral("這個檔案在比對視窗讀取後已被修改，可能是其他程式或編輯器的分頁。要以比對視窗的內容覆寫它、重新載入磁碟上的版本，還是取消？"))},
        {Question::link, host->string(QStringLiteral("這個名稱現在是連往另一個檔案的連結。比對視窗不會寫入連結指向的檔案；要另存到你選擇的位置嗎？"))},
        {Question::gone, host->string(QStringLiteral("這個檔案已不在原來的位置。比對視窗不會自行重新建立它；要另存到你選擇的位置嗎？"))},
        {Question::editorText, host->string(QStringLiteral("儲存會以比對視窗的內容取代編輯器中的文字；編輯器可以用「還原」取回。要儲存嗎？"))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The framework has already run SetUp once, so even the first case begins by taking that
        // window down. The window goes before the tab is released, and the new one starts without
        // a tab.
        TearDown();
        tab.reset();
        savedTabs.clear();
        SetUp();
        // Empties the folder but keeps its path, so a stays valid. Without this, moved.txt or
        // elsewhere.txt from an earlier case would count as a file that appeared.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        put(QStringLiteral("a.txt"), original);
        put(QStringLiteral("b.txt"), "first line\n");
        put(QStringLiteral("other.txt"), "other\n");
        if (test.tab != Tab::none) {
            auto opened = Document::contentsOf(QUrl::fromLocalFile(a));
            ASSERT_TRUE(opened);
            tab = *opened;
            if (test.tab != Tab::untouched) {
                // The empty range {0, 0} makes this an insertion at the start. It goes through the
                // tab's undo manager because the last check of the case undoes it or the save that
                // came after it.
                ASSERT_TRUE(Platform::UndoableEdit::replace(tab->textStorage(), &tab->undoManager(), {0, 0}, typed));
                tab->isModified = true;
            }
        }

        window->compare(QUrl::fromLocalFile(a), QUrl::fromLocalFile(path(QStringLiteral("b.txt"))));
        // The typing below has to land in the loaded text, so the comparison must have finished
        // first.
        waitForDiff();
        CompareTextPane* left = view().leftPane();
        view().focusPaneForTesting(DiffSide::left);
        left->codeView()->setSelectedRange({0, 0});
        left->codeView()->insertText(compareEdit);
        ASSERT_TRUE(left->document().isModified());
        // The order makes this case: the tab writes after the window has read the file, so the
        // disk no longer holds what the window read. The expected question is therefore changed,
        // where typing that was never written leads to editorText.
        if (test.tab == Tab::autosaved) {
            ASSERT_TRUE(tab->write(*tab->fileURL));  // as autosave writes it
        }
        // Cases without an outside event hold an empty std::function, and calling that would
        // throw.
        if (test.outside)
            test.outside(*this);

        QStringList asked;
        // Both hooks must be in place before the save key is pressed, since the save asks its
        // questions through them.
        view().alertAnswerForTesting = [&](const QString& text) {
            asked << text;
            return test.answer;
        };
        QStringList panels;
        Platform::SavePanel::answerHookForTesting = [&](const Platform::SavePanel& panel) -> std::optional<QUrl> {
            panels << panel.nameFieldStringValue;
            // Returning nothing is how the hook plays a cancelled panel. The side must then stay
            // modified and no new file may appear.
            if (!test.saveAsName)
                return std::nullopt;
            return QUrl::fromLocalFile(path(*test.saveAsName));
        };
        pressSave();
        // Waits only if the panel names a file. That name is free before the save in each such
        // case, even for a.txt, which was deleted, so its appearance shows that the save got
        // there.
        waitFor([&] { return !test.saveAsName || bytes(*test.saveAsName); });
        // The side's state is read below, so a comparison set off by the save or a reload has to
        // be over.
        waitForDiff();

        const QStringList expectedAsked = test.expectedQuestion == Question::none
                                              ? QStringList{}
                                              : QStringList{informative.value(test.expectedQuestion)};
        EXPECT_EQ(asked, expectedAsked);
        EXPECT_TRUE(errors->shown.isEmpty()) << qPrintable(errors->shown.join(u'\n'));
        // A missing file is saved only where the panel says, offered under its name.
        const bool panelExpected = test.expectedQuestion == Question::gone || test.expectedQuestion == Question::link;
        EXPECT_EQ(panels, panelExpected && test.answer == 0 ? QStringList{u"a.txt"_qs} : QStringList{});

        for (auto file = test.files.begin(); file != test.files.end(); ++file) {
            // bytes follows links, so in the link cases a.txt is expected to read as other.txt
            // does, and a save that wrote through the link would show up in both names.
            EXPECT_EQ(bytes(file.key()), file.value()) << qPrintable(file.key());
        }
        // QDir::System adds links whose target is missing, which QDir leaves out otherwise.
        const QStringList present = QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : present) {
            if (name != u"b.txt") {
                EXPECT_TRUE(test.files.contains(name)) << qPrintable(name) << " appeared";
            }
        }
        if (test.expectedQuestion == Question::link) {
            EXPECT_TRUE(QFileInfo(a).isSymLink()) << "the link another program made stays as it is";
        }

        EXPECT_EQ(left->document().isModified(), test.sideStaysModified);
        // Button 1 means reload only for the changed question and is cancel for the others, so
        // both conditions are needed.
        if (test.answer == 1 && test.expectedQuestion == Question::changed) {
            EXPECT_EQ(left->document().serializedText(), QString::fromUtf8(otherProgram)) << "reloaded";
        }

        if (tab) {
            EXPECT_EQ(tab->content(), test.tabText);
            // Worked out from the expected files: the save reached a.txt exactly when the name
            // should hold the side's text. After a cancelled autosave case it holds the tab's
            // typed text, so this is false.
            const bool written = test.files.value(QStringLiteral("a.txt")) == saved;
            // Only typing that was never written leaves the tab modified. An autosaved tab is
            // expected to be unmodified because its own write already stored the text.
            EXPECT_EQ(tab->isModified, !written && test.tab == Tab::typing);
            EXPECT_EQ(savedTabs.size(), written ? 1 : 0);
            if (written) {
                // The save has to refresh the tab's record of the file too, or the tab would take
                // the window's write for an outside change.
                EXPECT_FALSE(tab->fileChangedOnDisk(true)) << "the tab knows the file as written";
            }
            // Every tab case has something to undo: the save, the typing or both.
            ASSERT_TRUE(tab->undoManager().canUndo());
            tab->undoManager().undo();
            EXPECT_EQ(tab->content(), test.tabTextAfterUndo) << "one undo back";
        }
    }
}

// A second save after an answered question checks against what the first one
// wrote: no question again, and a later change is asked about anew.
TEST_F(CompareSaveCheckTests, AfterASaveTheWindowKnowsTheFileItWrote)
{
    const QString a = path(QStringLiteral("a.txt"));
    put(QStringLiteral("a.txt"), original);
    put(QStringLiteral("b.txt"), "b\n");
    window->compare(QUrl::fromLocalFile(a), QUrl::fromLocalFile(path(QStringLiteral("b.txt"))));
    waitForDiff();
    int asked = 0;
    view().alertAnswerForTesting = [&](const QString&) {
        ++asked;
        // Button 0 overwrites, so a question asked by mistake wouldn't stop the save; the counter
        // is what reveals it.
        return 0;
    };
    CompareTextPane* left = view().leftPane();
    view().focusPaneForTesting(DiffSide::left);
    left->codeView()->insertText(QStringLiteral("1"));
    pressSave();
    left->codeView()->insertText(QStringLiteral("2"));
    // If the window still checked against the file as first loaded, its own previous write would
    // look like an outside change here.
    pressSave();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(left->document().isModified());
    put(QStringLiteral("a.txt"), otherProgram);
    left->codeView()->insertText(QStringLiteral("3"));
    pressSave();
    EXPECT_EQ(asked, 1);
    // The overwrite replaced the other program's text, so disk and side agree again.
    EXPECT_EQ(bytes(QStringLiteral("a.txt")), left->document().serializedText().toUtf8());
}
