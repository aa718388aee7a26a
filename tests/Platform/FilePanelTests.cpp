/*
 * Drives the open and save panels through the Qt file dialogs they put up, and through the static
 * hooks that can answer in their place. A test fills in a panel's fields and then runs it in one
 * of two ways. For a modal run, a callback registered beforehand inspects and closes the dialog.
 * For a sheet, the test reaches the dialog through its parent window or lets a hook answer, and
 * pumps the event loop where it waits for the result.
 */
#include <Platform/UI/OpenPanel.h>
#include <Platform/UI/SavePanel.h>

#include "EventLoop.h"
#include "ModalTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

using Platform::ModalResponse;
using Platform::OpenPanel;
using Platform::SavePanel;

namespace {

class FilePanelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString touch(const QString& name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    // The hooks are static, so they outlive the test that set them. They capture locals by
    // reference, and one left installed would let a later panel call into variables that no longer
    // exist.
    void TearDown() override
    {
        OpenPanel::answerHookForTesting = nullptr;
        SavePanel::answerHookForTesting = nullptr;
    }
};

TEST_F(FilePanelTest, OpenPanelChoosesWhatItIsAskedFor)
{
    // When files and folders are both allowed, the file mode wins: the last row expects
    // ExistingFiles, not Directory.
    const struct {
        bool files, folders, multiple;
        QFileDialog::FileMode mode;
    } cases[] = {
        {true, false, false, QFileDialog::ExistingFile},
        {true, false, true, QFileDialog::ExistingFiles},
        {false, true, false, QFileDialog::Directory},
        {true, true, true, QFileDialog::ExistingFiles},
    };
    for (const auto& c : cases) {
        OpenPanel panel;
        panel.canChooseFiles = c.files;
        panel.canChooseDirectories = c.folders;
        panel.allowsMultipleSelection = c.multiple;
        panel.message = "選擇資料夾";
        panel.prompt = "開啟";
        panel.directory = dir.path();
        // This has to be registered before runModal, which blocks until the dialog closes. The
        // callback must therefore end the dialog itself, or the test would hang there.
        whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->fileMode(), c.mode);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->testOption(QFileDialog::ShowDirsOnly), c.mode == QFileDialog::Directory);
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "開啟");
            EXPECT_EQ(dialog->windowTitle(), "選擇資料夾");
            EXPECT_EQ(dialog->directory().absolutePath(), dir.path());
            EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
            dialog->reject();
        });
        EXPECT_EQ(panel.runModal(), ModalResponse::cancel);
        EXPECT_TRUE(panel.urls().isEmpty());
    }
}

TEST_F(FilePanelTest, OpenPanelAnswersTheChosenFiles)
{
    const QString a = touch("a.txt");
    OpenPanel panel;
    panel.directory = dir.path();
    panel.nameFilters = {"Text (*.txt)", "All files (*)"};
    whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(), panel.nameFilters);
        dialog->selectFile(a);
        // QFileDialog declares accept() protected, so it is called through QDialog, where it is
        // public. The call is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(panel.runModal(), ModalResponse::ok);
    EXPECT_EQ(panel.urls(), QList<QUrl>{QUrl::fromLocalFile(a)});
    EXPECT_EQ(panel.url(), QUrl::fromLocalFile(a));
}

TEST_F(FilePanelTest, TheFirstFilterListsWhatItsRuleAcceptsAndTheOthersWhatTheySay)
{
    // The three names separate the cases: one matches by suffix, one has no dot, and photo.png is
    // the one the rule refuses.
    for (const char* name : {"a.txt", "Makefile", "photo.png"})
        touch(name);
    // A folder whose name the rule would refuse, since it has a dot and does not end in .txt. It
    // must be listed all the same, so that the user can still walk into it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("src.d"));
    OpenPanel panel;
    panel.directory = dir.path();
    panel.nameFilters = {"Text (*.txt *)", "All files (*)"};
    // The bare * in the first filter's text would let photo.png through, so only this rule can
    // keep it out.
    panel.firstFilterIncludes = [](const QString& name) { return name.endsWith(".txt") || !name.contains('.'); };
    QWidget window;
    window.show();
    panel.beginSheet(&window, [](ModalResponse, const QList<QUrl>&) {});
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The checks below read the proxy and the combo box inside Qt's own dialog, which a native one
    // would not offer.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QAbstractProxyModel* proxy = dialog->proxyModel();
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    // Reads the names through the proxy, so the list is what remains after filtering. The folder's
    // index is looked up on each call because the model changes while it loads.
    const auto listed = [&] {
        QStringList names;
        const QModelIndex folder = proxy->mapFromSource(files->index(dir.path()));
        for (int row = 0; row < proxy->rowCount(folder); ++row)
            names.append(proxy->index(row, 0, folder).data().toString());
        names.sort();
        return names;
    };
    // Sorting goes by character code, so the capital M comes before the small a.
    const QStringList first{"Makefile", "a.txt", "src.d"};
    // QFileSystemModel reads folders on another thread, so the rows turn up only after some events
    // have been handled.
    ASSERT_TRUE(pumpUntil([&] { return listed() == first; })) << listed().join(' ').toStdString();

    // The user picks "All files": the picture shows up, and goes again with the first filter.
    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    for (const int index : {1, 0}) {
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not send the activated signals, which Qt keeps for a choice
        // made by the user. Both are sent by hand to stand for that choice.
        Q_EMIT combo->activated(index);
        Q_EMIT combo->textActivated(combo->currentText());
        const QStringList expected = index == 0 ? first : QStringList{"Makefile", "a.txt", "photo.png", "src.d"};
        EXPECT_TRUE(pumpUntil([&] { return listed() == expected; })) << index << listed().join(' ').toStdString();
    }
    static_cast<QDialog*>(dialog)->reject();
}

TEST_F(FilePanelTest, SavePanelProposesTheNameAndAddsTheSuffix)
{
    SavePanel panel;
    panel.directory = dir.path();
    panel.nameFieldStringValue = "Untitled.txt";
    panel.canCreateDirectories = true;
    whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        EXPECT_TRUE(dialog->selectedFiles().first().endsWith("/Untitled.txt"));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(panel.runModal(), ModalResponse::ok);
    EXPECT_EQ(panel.url(), QUrl::fromLocalFile(dir.filePath("Untitled.txt")));

    // The same panel is used again as a sheet. Night has no suffix of its own, so the default one
    // is added and the answer is Night.json.
    panel.nameFieldStringValue = "Night";
    panel.defaultSuffix = "json";
    QWidget window;
    window.show();
    std::optional<std::pair<ModalResponse, QUrl>> answer;
    panel.beginSheet(&window, [&](ModalResponse response, const QUrl& url) { answer = {response, url}; });
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // beginSheet returns while the dialog is still open, so the handler cannot have run yet.
    EXPECT_FALSE(answer);
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->first, ModalResponse::ok);
    EXPECT_EQ(answer->second, QUrl::fromLocalFile(dir.filePath("Night.json")));
}

TEST_F(FilePanelTest, HooksAnswerWithoutAPanel)
{
    const QUrl chosen = QUrl::fromLocalFile("/tmp/chosen.txt");
    OpenPanel::answerHookForTesting = [&](const OpenPanel& panel) -> std::optional<QList<QUrl>> {
        // The prompt serves as a switch: this text makes the hook return nullopt, which the panel
        // reports as cancel, while any other gives one URL and ok.
        if (panel.prompt == "取消吧")
            return std::nullopt;
        return QList<QUrl>{chosen};
    };
    SavePanel::answerHookForTesting = [&](const SavePanel& panel) -> std::optional<QUrl> {
        EXPECT_EQ(panel.nameFieldStringValue, "a.md");
        return std::nullopt;
    };
    OpenPanel open;
    EXPECT_EQ(open.runModal(), ModalResponse::ok);
    EXPECT_EQ(open.urls(), QList<QUrl>{chosen});
    // The panel still holds the URL from the run before, so this also shows that a cancelled run
    // empties urls().
    open.prompt = "取消吧";
    EXPECT_EQ(open.runModal(), ModalResponse::cancel);
    EXPECT_TRUE(open.urls().isEmpty());

    SavePanel save;
    save.nameFieldStringValue = "a.md";
    EXPECT_EQ(save.runModal(), ModalResponse::cancel);
    EXPECT_TRUE(save.url().isEmpty());

    QWidget window;
    std::optional<ModalResponse> sheetAnswer;
    QList<QUrl> sheetUrls;
    // Without the switch text the hook answers with the chosen file again.
    open.prompt.clear();
    open.beginSheet(&window, [&](ModalResponse r, const QList<QUrl>& urls) {
        sheetAnswer = r;
        sheetUrls = urls;
    });
    // Even though the hook has its answer at once, the handler runs later from the event loop,
    // never inside beginSheet.
    EXPECT_FALSE(sheetAnswer);
    ASSERT_TRUE(pumpUntil([&] { return sheetAnswer.has_value(); }));
    EXPECT_EQ(*sheetAnswer, ModalResponse::ok);
    EXPECT_EQ(sheetUrls, QList<QUrl>{chosen});
    // A dialog with a parent is still a top-level window, so this would find one opened for the
    // sheet as well.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QFileDialog*>(widget), nullptr);
}

} // namespace
