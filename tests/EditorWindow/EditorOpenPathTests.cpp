#include "EditorWindowFixture.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>

namespace {

// The application's open path with its document windows.
class OpenPathTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        delegate = std::make_unique<AppDelegate>();
        delegate->becomeApplicationDelegate();
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        pump(0.05);
    }
    void TearDown() override
    {
        delegate.reset();
        pump(0.05);
        EditorWindowTest::TearDown();
    }
    QStringList shownFiles() const
    {
        QStringList names;
        for (DocumentWindow* window : delegate->windowControllers) {
            const auto& document = window->editor().document();
            names.append(document && document->fileURL ? document->fileURL->fileName() : QStringLiteral("-"));
        }
        return names;
    }
    // A text file of the given size that takes no room on disk.
    QUrl sparseTextFile(const QString& name, qint64 size)
    {
        const QUrl file = writeFile(name, "text\n");
        QFile(path(name)).resize(size);
        return file;
    }

    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(OpenPathTest, WithoutTabsEachFileGetsAWindowAndAShownFileIsNotOpenedTwice)
{
    // Each file in a window of its own; the blank launch window stays as it is.
    Platform::UserDefaults::standard().setBool(QStringLiteral("OpenFilesInTabs"), false);
    ASSERT_EQ(shownFiles(), QStringList{"-"});
    const QUrl one = writeFile(QStringLiteral("one.txt"), "1\n2\n3\n4\n");
    const QUrl two = writeFile(QStringLiteral("two.txt"), "two\n");
    delegate->openDocument(one);
    EXPECT_EQ(shownFiles(), (QStringList{"-", "one.txt"}));
    delegate->openDocument(two);
    EXPECT_EQ(shownFiles(), (QStringList{"-", "one.txt", "two.txt"}));
    delegate->openDocument(one);
    EXPECT_EQ(shownFiles(), (QStringList{"-", "one.txt", "two.txt"}));

    delegate->openFile(path(QStringLiteral("one.txt")), 3);
    EXPECT_EQ(delegate->windowControllers.at(1)->editor().editorTextView()->selectedRange(), (Platform::TextRange{4, 0}));
    EXPECT_TRUE(alertsShown.isEmpty());
}

TEST_F(OpenPathTest, WithTabsTheNextFileBecomesATabAndAnOpenFileIsNotOpenedTwice)
{
    const QUrl one = writeFile(QStringLiteral("one.txt"), "1\n");
    const QUrl two = writeFile(QStringLiteral("two.txt"), "2\n");
    delegate->openDocument(one);
    delegate->openDocument(two);
    EXPECT_EQ(shownFiles(), QStringList{"two.txt"});
    delegate->openDocument(one);
    ASSERT_EQ(delegate->windowControllers.size(), 1);
    EXPECT_EQ(delegate->windowControllers.first()->editor().windowDocuments().size(), 2);
}

TEST_F(OpenPathTest, VeryLargeFilesAreRefusedAndLargeOnesAskFirst)
{
    delegate->openDocument(sparseTextFile(QStringLiteral("huge.txt"), 262144001));
    EXPECT_EQ(alertsShown, QStringList{"檔案過大"});
    EXPECT_EQ(shownFiles(), QStringList{"-"});

    alertsShown.clear();
    alertAnswers = {Platform::Alert::secondButtonReturn};
    delegate->openDocument(sparseTextFile(QStringLiteral("large.txt"), 31457281));
    EXPECT_EQ(alertsShown, QStringList{"「large.txt」是 30.0 MB"});
    EXPECT_EQ(shownFiles(), QStringList{"-"});
}

} // namespace
