/*
 * Checks renaming by text search across a project, from the word pattern through the file walk and
 * the plan to the writing. Plain strings test the pattern and the replacement, while a fixture
 * builds a scratch folder for the rest. A plan is made from the files on disk and the texts of
 * open documents, and each of its changes is then written by itself, which can be refused.
 */
#include <Korvex/Language/ProjectRename.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives a string for each outcome, so that the table can compare plainly: a marker when the name
// yields no pattern, and the untouched text when nothing matched.
QString renamed(const QString& text, const char* oldName, const char* newName)
{
    const auto pattern = ProjectRename::wordPattern(QString::fromUtf8(oldName));
    if (!pattern)
        return QStringLiteral("<no pattern>");
    const auto result = ProjectRename::replaceAll(text, *pattern, QString::fromUtf8(newName));
    return result ? result->text : text;
}

// A scratch project with the files a walk must take and the ones it must not.
class ProjectRenameTree : public ::testing::Test {
protected:
    // Makes missing parent folders first and replaces a file that exists. The bytes are flushed
    // when the QFile goes out of scope. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray read(const QString& relative) const
    {
        QFile file(folder.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    QStringList relativeCandidates(qsizetype limit = ProjectRename::maxCandidates) const
    {
        QStringList names;
        const QDir root(folder.path());
        for (const QUrl& url : ProjectRename::candidateFiles(folder.path(), extensions, limit))
            names.append(root.relativeFilePath(url.toLocalFile()));
        // Sorted so that the expected lists do not depend on the order in which the walk meets the
        // files.
        names.sort();
        return names;
    }

    QTemporaryDir folder;
    // Written without the dot. "txt" is missing, which is what keeps notes.txt out of the walk.
    QSet<QString> extensions{QStringLiteral("c"), QStringLiteral("py"), QStringLiteral("js")};
};

} // namespace

TEST(ProjectRename, RenamesWholeWordsOnlyAndInsertsTheNewNameLiterally)
{
    struct Case {
        const char* text;
        const char* oldName;
        const char* newName;
        const char* expected;
    };
    // An underscore or digit belongs to the word, so "count_1" and "_count" stay, and so does
    // "Count", as case matters. The "." and "+" of an old name are matched literally, and a new
    // name such as "$1\0" is inserted as it stands, not read as a group reference.
    const Case cases[] = {
        {"count count() x.count counter recount count_1 _count Count", "count", "total",
         "total total() x.total counter recount count_1 _count Count"},
        {"a.b axb a.bc", "a.b", "c", "c axb a.bc"},
        {"x + x", "x", "$1\\0", "$1\\0 + $1\\0"},
        {"déjà count", "count", "n", "déjà n"},
        {"(a+b)", "a+b", "s", "(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renamed(QString::fromUtf8(c.text), c.oldName, c.newName), QString::fromUtf8(c.expected)) << c.text;
    // An empty name yields no pattern, and a text without a whole-word match yields no result, not
    // an unchanged copy.
    EXPECT_FALSE(ProjectRename::wordPattern(QString()));
    EXPECT_FALSE(ProjectRename::replaceAll(QStringLiteral("counter"), *ProjectRename::wordPattern(QStringLiteral("count")),
                                           QStringLiteral("n")));
}

TEST_F(ProjectRenameTree, WalksRegularSourceFilesOnlyAndNeverThroughLinks)
{
    // Lies outside the project and is reached only through the link "elsewhere", so a walk that
    // followed links would find and change secret.c.
    QTemporaryDir outside;
    QFile secret(QDir(outside.path()).filePath(QStringLiteral("secret.c")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("int count;\n");
    secret.close();

    write(QStringLiteral("main.c"), "int count;\n");
    write(QStringLiteral("src/util.py"), "count = 1\n");
    write(QStringLiteral(".hidden/inner.js"), "count\n");      // a hidden folder is entered
    write(QStringLiteral(".env.js"), "count\n");               // a hidden file is not
    write(QStringLiteral("node_modules/dep.js"), "count\n");
    write(QStringLiteral("lib/build/gen.c"), "count\n");
    write(QStringLiteral(".git/hook.py"), "count\n");
    write(QStringLiteral("notes.txt"), "count\n");
    // The size limit is inclusive: a file of exactly that size is taken and one byte more is not.
    // Neither contains "count", so exact.c is a candidate without a change.
    write(QStringLiteral("exact.c"), QByteArray(ProjectRename::maxFileSize, 'a'));
    write(QStringLiteral("over.c"), QByteArray(ProjectRename::maxFileSize + 1, 'a'));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("main.c")), folder.filePath(QStringLiteral("alias.c"))));
    ASSERT_TRUE(QFile::link(outside.path(), folder.filePath(QStringLiteral("elsewhere"))));
    // Named like a source file, so only its type can keep it out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.c"))).constData(), 0600), 0);

    // A FIFO is never opened: opening one for reading would wait for a writer.
    EXPECT_EQ(relativeCandidates(),
              (QStringList{QStringLiteral(".hidden/inner.js"), QStringLiteral("exact.c"), QStringLiteral("main.c"),
                           QStringLiteral("src/util.py")}));
    EXPECT_EQ(relativeCandidates(2).size(), 2);

    const auto pattern = ProjectRename::wordPattern(QStringLiteral("count"));
    const ProjectRename::Plan plan =
        ProjectRename::plan(folder.path(), *pattern, QStringLiteral("total"), extensions, {});
    // Four files are candidates, but exact.c has no match, so three changes remain.
    EXPECT_EQ(plan.candidates, 4);
    ASSERT_EQ(plan.changes.size(), 3);
    // write() gives back something only when it fails, so an empty result means success.
    for (const ProjectRename::FileChange& change : plan.changes)
        EXPECT_FALSE(ProjectRename::write(change)) << change.url.toLocalFile().toStdString();
    EXPECT_EQ(read(QStringLiteral("main.c")), "int total;\n");
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("alias.c"))).isSymLink());
    EXPECT_EQ(read(QStringLiteral("node_modules/dep.js")), "count\n");
    QFile outsideFile(secret.fileName());
    ASSERT_TRUE(outsideFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(outsideFile.readAll(), "int count;\n");
}

TEST_F(ProjectRenameTree, OpenTextsWinNonUTF8IsSkippedAndAChangedFileIsNotOverwritten)
{
    write(QStringLiteral("open.c"), "int count;\n");
    // The byte e9 followed by a space is not valid UTF-8. Decoding and saving such a file would
    // alter bytes that have nothing to do with the name.
    write(QStringLiteral("latin.c"), "int count; /* \xe9 */\n");
    write(QStringLiteral("closed.c"), "count++;\n");
    // Open texts are looked up by URL, so the path is cleaned to have one plain spelling.
    const QUrl openURL = QUrl::fromLocalFile(QDir::cleanPath(folder.filePath(QStringLiteral("open.c"))));
    const auto pattern = ProjectRename::wordPattern(QStringLiteral("count"));
    const ProjectRename::Plan plan = ProjectRename::plan(
        folder.path(), *pattern, QStringLiteral("n"), extensions,
        {{openURL, QStringLiteral("int count, count2; // unsaved\n")}});

    // open.c and closed.c change, while latin.c is left out although it contains the word.
    ASSERT_EQ(plan.changes.size(), 2);
    const auto open = std::ranges::find_if(plan.changes, [&](const auto& change) { return change.url == openURL; });
    ASSERT_NE(open, plan.changes.end());
    EXPECT_TRUE(open->isOpen);
    // Of "count" and "count2" in the unsaved text, only the first is a whole word.
    EXPECT_EQ(open->count, 1);
    const auto closed = std::ranges::find_if(plan.changes, [](const auto& change) { return !change.isOpen; });
    ASSERT_NE(closed, plan.changes.end());
    EXPECT_EQ(closed->newText, QStringLiteral("n++;\n"));

    // Someone saved the file after it was read: the rename leaves it and says why.
    write(QStringLiteral("closed.c"), "count += 2;\n");
    EXPECT_TRUE(ProjectRename::write(*closed));
    EXPECT_EQ(read(QStringLiteral("closed.c")), "count += 2;\n");
    EXPECT_EQ(read(QStringLiteral("latin.c")), "int count; /* \xe9 */\n");
}
