// The editor window's writers (Save, the save of the close question, Save As,
// autosave) against what other programs and the disk do to the file meanwhile,
// each checked on the bytes on disk, the recovery copy, the questions asked and
// what the user is told.
#include "EditorWindowFixture.h"

#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Editor/AutoSaveNoticeBar.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorWindowSession.h>

#include <QDateTime>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <functional>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Rewrites a file as another program would, with a modification date well past
// the one the document knows.
void rewriteFromOutside(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.flush();
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
}

// A tab strip that counts how often each document's tab was brought up to date.
class CountingTabStrip : public FakeTabStrip {
public:
    using FakeTabStrip::FakeTabStrip;
    void syncTab(const Document& document) override { ++synced[document.tabID]; }
    QHash<QUuid, int> synced;
};

// The editor inside a shown, active window (the change-on-disk question waits
// for that), with a tab strip; every alert's buttons are recorded too.
class EditorWritersTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        auto answer = Platform::Alert::answerHookForTesting;
        Platform::Alert::answerHookForTesting = [this, answer](const Platform::Alert& alert) {
            buttonsShown.append(alert.buttonTitles());
            if (whileAsked)
                std::exchange(whileAsked, {})(alert);
            return answer(alert);
        };
        tabs = std::make_unique<CountingTabStrip>(*editor);
        editor->setTabBarController(tabs.get());
        window.setCentralWidget(editor->view());
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        window.takeCentralWidget();
        editor->setTabBarController(nullptr);
        EditorWindowTest::TearDown();
        tabs.reset();
    }

    // A file "text\n" in a tab of its own, with "mine " typed in front.
    std::shared_ptr<Document> openTyped(const QString& name)
    {
        auto document = std::make_shared<Document>();
        EXPECT_TRUE(document->read(writeFile(name, "text\n")).has_value());
        tabs->addTab(document, true, true);
        view().setSelectedRange({0, 0});
        type(QStringLiteral("mine "));
        return document;
    }
    EditorAutoSave& autosave() { return EditorFeatures::of<EditorAutoSave>(*editor); }
    EditorFileWatchFeature& watch() { return EditorFeatures::of<EditorFileWatchFeature>(*editor); }
    bool noticeShown() { return autosave().noticeBar() && !autosave().noticeBar()->isHidden(); }

    QMainWindow window;
    std::unique_ptr<CountingTabStrip> tabs;
    QList<QStringList> buttonsShown;
    // What another program does while the next question is open.
    std::function<void(const Platform::Alert&)> whileAsked;
};

// Replaces a file by a symbolic link to another, as another program would.
void replaceByLink(const QString& path, const QString& target)
{
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(target, path));
}

enum class Event {
    undecided,  // changed by another program; the question was answered "Decide Later"
    unnoticed,  // changed by another program; no check has looked yet
    deleted,    // deleted by another program; no check has looked yet
    failing,    // the write fails: the file lost its write permission (refused to root too)
    linked,     // replaced by a link to another file by another program; no check has looked yet
    linkedUndecided,  // the same, noticed; the question was answered "Decide Later"
    linkedKept,       // the same, noticed; the question was answered "Keep My Version"
    // changed by another program, unnoticed; while the save's question about it
    // is open, the file is replaced by a link, or deleted
    linkedWhileAsked,
    deletedWhileAsked,
};
enum class Writer { save, closeQuestion, autosave };

const int overwrite = Platform::Alert::firstButtonReturn;
const int reload = Platform::Alert::secondButtonReturn;
const int cancel = Platform::Alert::thirdButtonReturn;
// The answers to the question about a file replaced by a link or gone.
const int saveElsewhere = Platform::Alert::firstButtonReturn;
const int keepUnsaved = Platform::Alert::secondButtonReturn;

TEST_F(EditorWritersTest, EveryWriterChecksWhatItWritesOver)
{
    const QByteArray mine = "mine text\n";
    const QByteArray outside = "outside\n";
    const QByteArray other = "another file\n";
    // `asked`: the alerts the writer showed, in order: c the close question, d the
    // change-on-disk question of the save, l the question about a file replaced
    // by a link, g the one about a file gone, e an error; `onDisk`: the bytes
    // the file's name leads to (empty: no file). The file a link leads to
    // ("other<n>.txt", one per case) always keeps its bytes.
    const struct {
        Event event;
        Writer writer;
        int answer;  // to the save's own question
        const char* asked;
        QByteArray onDisk;
        QByteArray text;
        bool modified;
        bool recoveryCopy;
        int panels;
        bool notice;
        int thenAnswer = 0;        // to the question that follows it
        bool panelChooses = false;  // the panel picks "as-<name>" (else it is cancelled)
    } cases[] = {
        {Event::undecided, Writer::save, overwrite, "d", mine, mine, false, false, 0, false},
        {Event::undecided, Writer::save, reload, "d", outside, outside, false, false, 0, false},
        {Event::undecided, Writer::save, cancel, "d", outside, mine, true, false, 0, false},
        {Event::undecided, Writer::closeQuestion, overwrite, "cd", mine, mine, false, false, 0, false},
        {Event::undecided, Writer::closeQuestion, reload, "cd", outside, outside, false, false, 0, false},
        {Event::undecided, Writer::closeQuestion, cancel, "cd", outside, mine, true, false, 0, false},
        {Event::undecided, Writer::autosave, 0, "", outside, mine, true, true, 0, false},
        {Event::unnoticed, Writer::save, cancel, "d", outside, mine, true, false, 0, false},
        {Event::unnoticed, Writer::closeQuestion, overwrite, "cd", mine, mine, false, false, 0, false},
        {Event::unnoticed, Writer::autosave, 0, "", outside, mine, true, true, 0, false},
        {Event::deleted, Writer::save, saveElsewhere, "g", {}, mine, true, false, 1, false},
        {Event::deleted, Writer::save, keepUnsaved, "g", {}, mine, true, false, 0, false},
        {Event::deleted, Writer::closeQuestion, saveElsewhere, "cg", {}, mine, true, false, 1, false},
        {Event::deleted, Writer::closeQuestion, saveElsewhere, "cg", {}, mine, false, false, 1, false, 0, true},
        {Event::deleted, Writer::autosave, 0, "", {}, mine, true, true, 0, false},
        {Event::failing, Writer::save, 0, "e", "text\n", mine, true, false, 0, false},
        {Event::failing, Writer::closeQuestion, 0, "ce", "text\n", mine, true, false, 0, false},
        {Event::failing, Writer::autosave, 0, "", "text\n", mine, true, true, 0, true},
        {Event::linked, Writer::save, saveElsewhere, "l", other, mine, true, false, 1, false},
        {Event::linked, Writer::save, saveElsewhere, "l", other, mine, false, false, 1, false, 0, true},
        {Event::linked, Writer::save, keepUnsaved, "l", other, mine, true, false, 0, false},
        {Event::linked, Writer::closeQuestion, saveElsewhere, "cl", other, mine, true, false, 1, false},
        {Event::linked, Writer::closeQuestion, keepUnsaved, "cl", other, mine, true, false, 0, false},
        {Event::linked, Writer::autosave, 0, "", other, mine, true, true, 0, false},
        {Event::linkedUndecided, Writer::save, keepUnsaved, "l", other, mine, true, false, 0, false},
        {Event::linkedUndecided, Writer::closeQuestion, saveElsewhere, "cl", other, mine, true, false, 1, false},
        {Event::linkedUndecided, Writer::autosave, 0, "", other, mine, true, true, 0, false},
        {Event::linkedKept, Writer::save, keepUnsaved, "l", other, mine, true, false, 0, false},
        {Event::linkedKept, Writer::autosave, 0, "", other, mine, true, true, 0, false},
        {Event::linkedWhileAsked, Writer::save, overwrite, "dl", other, mine, true, false, 0, false, keepUnsaved},
        {Event::linkedWhileAsked, Writer::closeQuestion, overwrite, "cdl", other, mine, true, false, 1, false,
         saveElsewhere},
        {Event::deletedWhileAsked, Writer::save, overwrite, "dg", {}, mine, true, false, 0, false, keepUnsaved},
        {Event::deletedWhileAsked, Writer::closeQuestion, overwrite, "cdg", {}, mine, true, false, 1, false,
         saveElsewhere},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("case%1.txt").arg(index++);
        SCOPED_TRACE(name.toStdString());
        alertsShown.clear();
        auto document = openTyped(name);
        const QString target = path(QStringLiteral("other%1.txt").arg(index));
        writeFile(QFileInfo(target).fileName(), other);
        std::function<void(const Platform::Alert&)> linkOrDeleteWhileAsked = [&](const Platform::Alert& alert) {
            // The moment is the save's own question, not the close question before it.
            if (alert.messageText.startsWith(QStringLiteral("要儲存"))) {
                whileAsked = linkOrDeleteWhileAsked;
                return;
            }
            if (c.event == Event::linkedWhileAsked)
                replaceByLink(path(name), target);
            else
                ASSERT_TRUE(QFile::remove(path(name)));
        };
        switch (c.event) {
        case Event::undecided:
            rewriteFromOutside(path(name), outside);
            alertAnswers = {cancel, cancel};  // "Decide Later"
            watch().clearSuppression();
            watch().checkForExternalChanges();
            ASSERT_EQ(alertsShown.size(), 1);
            ASSERT_TRUE(document->hasExternalChange);
            break;
        case Event::unnoticed:
            rewriteFromOutside(path(name), outside);
            break;
        case Event::deleted:
            ASSERT_TRUE(QFile::remove(path(name)));
            break;
        case Event::failing:
            ASSERT_TRUE(QFile::setPermissions(path(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            break;
        case Event::linked:
            replaceByLink(path(name), target);
            break;
        case Event::linkedUndecided:
        case Event::linkedKept:
            replaceByLink(path(name), target);
            alertAnswers = {c.event == Event::linkedKept ? Platform::Alert::secondButtonReturn : cancel};
            watch().clearSuppression();
            watch().checkForExternalChanges();
            ASSERT_EQ(alertsShown.size(), 1);
            ASSERT_EQ(document->hasExternalChange, c.event == Event::linkedUndecided);
            break;
        case Event::linkedWhileAsked:
        case Event::deletedWhileAsked:
            rewriteFromOutside(path(name), outside);
            break;
        }
        alertsShown.clear();
        buttonsShown.clear();
        savePanelsShown = 0;
        alertAnswers.clear();
        if (c.panelChooses)
            saveAnswers = {url(QStringLiteral("as-") + name)};
        if (c.event == Event::linkedWhileAsked || c.event == Event::deletedWhileAsked)
            whileAsked = linkOrDeleteWhileAsked;
        bool closes = false;
        switch (c.writer) {
        case Writer::save:
            if (c.answer)
                alertAnswers = {c.answer};
            if (c.thenAnswer)
                alertAnswers.append(c.thenAnswer);
            editor->saveDocument();
            break;
        case Writer::closeQuestion:
            alertAnswers = {Platform::Alert::firstButtonReturn};  // "儲存"
            if (c.answer)
                alertAnswers.append(c.answer);
            if (c.thenAnswer)
                alertAnswers.append(c.thenAnswer);
            closes = editor->confirmClose(*document);
            break;
        case Writer::autosave:
            autosave().tick();
            autosave().tick();
            break;
        }
        ASSERT_TRUE(waitFor([&] { return savePanelsShown == c.panels && (!c.panelChooses || !document->isModified); }));

        whileAsked = {};
        saveAnswers.clear();

        EXPECT_EQ(QFileInfo::exists(path(name)), !c.onDisk.isEmpty());
        EXPECT_EQ(readFile(name), c.onDisk);
        EXPECT_EQ(QFileInfo(path(name)).isSymLink(), c.onDisk == other) << "a link stays a link";
        EXPECT_EQ(readFile(QFileInfo(target).fileName()), other) << "a link's file is never written";
        EXPECT_EQ(readFile(QStringLiteral("as-") + name), c.panelChooses ? mine : QByteArray());
        if (c.panelChooses)
            EXPECT_EQ(document->fileURL, url(QStringLiteral("as-") + name));
        EXPECT_EQ(document->content().toUtf8(), c.text);
        EXPECT_EQ(document->isModified, c.modified);
        EXPECT_EQ(hasRecoveryCopy(document->tabID), c.recoveryCopy);
        if (c.recoveryCopy)
            EXPECT_EQ(recoveryCopy(document->tabID).toUtf8(), mine);
        EXPECT_EQ(noticeShown(), c.notice);
        if (c.writer == Writer::closeQuestion)
            EXPECT_EQ(closes, c.onDisk == mine || c.panelChooses) << "the close goes on only once the typing is on disk";
        if (c.event == Event::undecided)
            EXPECT_EQ(document->hasExternalChange, c.answer == cancel || c.writer == Writer::autosave);

        const QString asked = QString::fromLatin1(c.asked);
        ASSERT_EQ(alertsShown.size(), asked.size()) << alertsShown.join(u'|').toStdString();
        for (qsizetype i = 0; i < asked.size(); ++i) {
            switch (asked[i].toLatin1()) {
            case 'c':
                EXPECT_EQ(alertsShown[i], QStringLiteral("要儲存「%1」的變更嗎？").arg(name));
                break;
            case 'd':
                EXPECT_EQ(alertsShown[i], QStringLiteral("「%1」已在磁碟上被修改").arg(name));
                EXPECT_EQ(buttonsShown[i], (QStringList{QStringLiteral("覆寫"), QStringLiteral("重新載入"),
                                                        QStringLiteral("取消")}));
                break;
            case 'l':
                EXPECT_EQ(alertsShown[i], QStringLiteral("「%1」已被連結取代").arg(name));
                EXPECT_EQ(buttonsShown[i], (QStringList{QStringLiteral("另存新檔…"), QStringLiteral("取消")}));
                break;
            case 'g':
                EXPECT_EQ(alertsShown[i], QStringLiteral("「%1」已被刪除或移動").arg(name));
                EXPECT_EQ(buttonsShown[i], (QStringList{QStringLiteral("另存新檔…"), QStringLiteral("取消")}));
                break;
            case 'e':
                EXPECT_TRUE(alertsShown[i].contains(name)) << alertsShown[i].toStdString();
                break;
            }
        }

        // Nothing left behind for the next case.
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner);
        tabs->closeTab(*document);
    }
}

// An unchanged document follows its file without a word, also when a link has
// taken the file's place: the text shown is what the name leads to now. That
// read does not make the link's file the document's own: the typing is saved
// only where the user chooses, and the file the link leads to keeps its bytes.
TEST_F(EditorWritersTest, ReadingAgainThroughALinkDoesNotMakeItsFileTheOneSaved)
{
    auto document = std::make_shared<Document>();
    ASSERT_TRUE(document->read(writeFile(QStringLiteral("a.txt"), "text\n")).has_value());
    tabs->addTab(document, true, true);
    writeFile(QStringLiteral("other.txt"), "another file\n");
    replaceByLink(path(QStringLiteral("a.txt")), path(QStringLiteral("other.txt")));
    watch().clearSuppression();
    watch().checkForExternalChanges();
    ASSERT_EQ(document->content(), QStringLiteral("another file\n"));
    EXPECT_TRUE(alertsShown.isEmpty());

    view().setSelectedRange({0, 0});
    type(QStringLiteral("mine "));
    autosave().tick();
    alertAnswers = {saveElsewhere};
    saveAnswers = {url(QStringLiteral("chosen.txt"))};
    editor->saveDocument();
    ASSERT_TRUE(waitFor([&] { return savePanelsShown == 1 && !document->isModified; }));
    EXPECT_EQ(alertsShown, QStringList{QStringLiteral("「a.txt」已被連結取代")});
    EXPECT_EQ(readFile(QStringLiteral("other.txt")), QByteArray("another file\n"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a.txt"))).isSymLink());
    EXPECT_EQ(readFile(QStringLiteral("chosen.txt")), QByteArray("mine another file\n"));
    EXPECT_EQ(document->fileURL, url(QStringLiteral("chosen.txt")));
    EXPECT_FALSE(document->isModified);
}

// A failed autosave is told in the window once, with the file's name and the
// reason; it is not told again while the same write keeps failing, and the
// notice goes once the file is written.
TEST_F(EditorWritersTest, AFailedAutosaveIsToldOnceInTheWindowAndGoesWhenTheFileIsSaved)
{
    auto document = openTyped(QStringLiteral("locked.txt"));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.txt")), QFile::ReadOwner | QFile::ReadGroup));
    autosave().tick();
    ASSERT_TRUE(noticeShown());
    const QString notice = autosave().noticeBar()->text();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("無法自動儲存「locked.txt」，變更已保留在復原副本中。原因：")))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QString::fromLocal8Bit(std::strerror(EACCES)))) << notice.toStdString();
    // Above the text, which makes room for it.
    EXPECT_GT(autosave().noticeBar()->width(), 0);
    EXPECT_GE(view().mapTo(editor->view(), QPoint(0, 0)).y(), autosave().noticeBar()->geometry().bottom());
    EXPECT_TRUE(alertsShown.isEmpty());

    // The user closes the notice: the same failure at the next passes tells nothing more.
    QTest::mouseClick(autosave().noticeBar()->findChild<QToolButton*>(), Qt::LeftButton);
    EXPECT_FALSE(noticeShown());
    type(QStringLiteral("more "));
    autosave().tick();
    autosave().tick();
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(recoveryCopy(document->tabID), QStringLiteral("mine more text\n"));
    EXPECT_EQ(readFile(QStringLiteral("locked.txt")), QByteArray("text\n"));

    // Writable again: the next pass writes the file, the copy goes.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.txt")), QFile::ReadOwner | QFile::WriteOwner));
    autosave().tick();
    EXPECT_EQ(readFile(QStringLiteral("locked.txt")), QByteArray("mine more text\n"));
    EXPECT_FALSE(hasRecoveryCopy(document->tabID));

    // Failing anew after a success is told anew, and a Save that then succeeds takes the notice away.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.txt")), QFile::ReadOwner | QFile::ReadGroup));
    type(QStringLiteral("again "));
    autosave().tick();
    EXPECT_TRUE(noticeShown());
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.txt")), QFile::ReadOwner | QFile::WriteOwner));
    editor->saveDocument();
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(readFile(QStringLiteral("locked.txt")), QByteArray("mine more again text\n"));
    EXPECT_TRUE(alertsShown.isEmpty());
}

// A full file system, as a tiny one of its own: autosave keeps the typing in the
// recovery copy (in the data folder, elsewhere) and tells why; the file keeps its bytes.
TEST_F(EditorWritersTest, AnAutosaveOnAFullDiskKeepsTheTypingInTheRecoveryCopy)
{
    const QString mount = path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mount));
    if (::geteuid() != 0
        || ::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system of its own needs root and permission to mount one";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mount)};

    auto document = openTyped(QStringLiteral("small/full.txt"));
    // The rest of the space taken by another file.
    QFile filler(path(QStringLiteral("small/filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    type(QString(8192, u'y'));

    autosave().tick();
    EXPECT_EQ(readFile(QStringLiteral("small/full.txt")), QByteArray("text\n"));
    EXPECT_TRUE(document->isModified);
    EXPECT_EQ(recoveryCopy(document->tabID), document->content());
    ASSERT_TRUE(noticeShown());
    EXPECT_TRUE(autosave().noticeBar()->text().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << autosave().noticeBar()->text().toStdString();
    EXPECT_TRUE(alertsShown.isEmpty());
}

// Save, Save As, both saves of the close question and autosave are followed up
// the same way: the recovery copy and session sidecar go, the file joins the
// recent documents, the tab and title follow, and the features hear of it.
TEST_F(EditorWritersTest, EverySaveIsFollowedUpTheSameWay)
{
    enum class Way { save, saveAs, closeInPlace, closeWithPanel, autosave };
    const struct {
        Way way;
        bool untitled;
    } cases[] = {{Way::save, false}, {Way::saveAs, false}, {Way::closeInPlace, false},
                 {Way::closeWithPanel, true}, {Way::autosave, false}};
    int index = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("saved%1.txt").arg(index++);
        SCOPED_TRACE(name.toStdString());
        std::shared_ptr<Document> document;
        if (c.untitled) {
            document = std::make_shared<Document>();
            tabs->addTab(document, true, true);
            type(QStringLiteral("mine text\n"));
        } else {
            document = openTyped(name);
        }
        RecoveryStore::write(document->content(), document->tabID);
        ASSERT_TRUE(SessionFileStore::writeSidecar(document->content(), document->tabID));
        int saved = 0;
        const QMetaObject::Connection counting =
            QObject::connect(editor->events(), &EditorEvents::documentSaved, &window,
                             [&](const std::shared_ptr<Document>& which) { saved += which == document; });
        alertsShown.clear();
        const int refreshes = host.recentMenuRefreshes;
        const int synced = tabs->synced.value(document->tabID);
        const QUrl target = c.way == Way::saveAs || c.way == Way::closeWithPanel ? url(QStringLiteral("as-") + name)
                                                                                 : url(name);
        saveAnswers = {target};
        alertAnswers = {Platform::Alert::firstButtonReturn};
        switch (c.way) {
        case Way::save:
            editor->saveDocument();
            break;
        case Way::saveAs:
            editor->saveDocumentAs();
            break;
        case Way::closeInPlace:
        case Way::closeWithPanel:
            EXPECT_TRUE(editor->confirmClose(*document));
            break;
        case Way::autosave:
            autosave().tick();
            break;
        }
        ASSERT_TRUE(waitFor([&] { return saved == 1; }));
        const bool closing = c.way == Way::closeInPlace || c.way == Way::closeWithPanel;
        EXPECT_EQ(alertsShown.size(), closing ? 1 : 0) << "no question but the close question";
        EXPECT_EQ(readFile(target.fileName()), QByteArray("mine text\n"));
        EXPECT_EQ(document->fileURL, target);
        EXPECT_FALSE(document->isModified);
        EXPECT_FALSE(hasRecoveryCopy(document->tabID));
        EXPECT_TRUE(QDir(path(QStringLiteral("Session"))).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(RecentItemsManager::shared().recentDocumentURLs().value(0), target);
        EXPECT_EQ(host.recentMenuRefreshes, refreshes + 1);
        EXPECT_GT(tabs->synced.value(document->tabID), synced);
        EXPECT_EQ(editor->view()->window()->windowTitle(), target.fileName());
        EXPECT_TRUE(waitFor([&] {
            const auto& watchers = watch().watchers();
            const auto found = watchers.find(document->tabID);
            return found != watchers.end() && found->second->url == target;
        })) << "the file written is the one watched";
        QObject::disconnect(counting);
        tabs->closeTab(*document);
    }
}

} // namespace
