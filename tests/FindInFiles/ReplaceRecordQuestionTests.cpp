// The list of files the replace-record questions show, over records as large as
// the reader accepts: building and showing it costs the same few widgets and
// bounded texts whatever the record holds.
#include <Korvex/FindInFiles/ReplaceRecordFilesModel.h>
#include <Korvex/FindInFiles/ReplaceRecordQuestion.h>
#include <Korvex/Search/ReplaceJournalRecord.h>

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ReplaceRecordQuestionTests : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // A journal folder whose log holds exactly `bytes`, read as the launch reads it.
    std::shared_ptr<const ReplaceJournalRecord> recordOf(const QByteArray& bytes)
    {
        QFile log(m_folder.filePath(ReplaceJournalRecord::pendingName));
        EXPECT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(log.write(bytes), bytes.size());
        log.close();
        auto record = ReplaceJournalRecord::read(m_folder.path());
        EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().toStdString());
        return record ? std::make_shared<const ReplaceJournalRecord>(std::move(*record)) : nullptr;
    }

    // The list as the question shows it, laid out and painted once; how many
    // widgets it is made of and the longest row text it hands the painter.
    struct Shown {
        int rows = 0;
        qsizetype widgets = 0;
        qsizetype longestRow = 0;
    };
    static Shown show(const std::shared_ptr<const ReplaceJournalRecord>& record)
    {
        std::unique_ptr<QListView> list(ReplaceRecordQuestion::makeFileList(record));
        EXPECT_TRUE(list->uniformItemSizes());
        list->resize(600, 200);
        list->show();
        QApplication::processEvents();
        list->scrollToBottom();
        QApplication::processEvents();
        Shown shown;
        shown.rows = list->model()->rowCount();
        shown.widgets = list->findChildren<QWidget*>().size();
        for (int row = 0; row < shown.rows; row += std::max(1, shown.rows / 1000))
            shown.longestRow = std::max(shown.longestRow, list->model()->index(row, 0).data().toString().size());
        return shown;
    }

    QTemporaryDir m_folder;
};

// Just under the reader's limit: one line of 31 MB (a path of that length in the
// entry, and as the folder), and 250,000 entries. Each shows every entry as one
// row from the model, with the same widgets as a record of one short entry.
TEST_F(ReplaceRecordQuestionTests, ARecordJustUnderTheLimitListsEveryFileWithoutAWidgetPerFile)
{
    const Shown small = show(recordOf("{\"roots\":[\"/r\"]}\n{\"original\":\"/r/a.txt\",\"backup\":\"0000.dat\"}\n"));
    ASSERT_EQ(small.rows, 1);

    const QByteArray longPath = "/r/" + QByteArray(31 * 1024 * 1024, 'x');
    const auto longLine = recordOf("{\"roots\":[\"/r\"]}\n{\"original\":\"" + longPath
                                   + "/a.txt\",\"backup\":\"0000.dat\"}\n");
    ASSERT_TRUE(longLine);
    const Shown oneLongLine = show(longLine);
    EXPECT_EQ(oneLongLine.rows, 1);
    EXPECT_LE(oneLongLine.longestRow, ReplaceRecordFilesModel::maximumRowText);
    EXPECT_EQ(oneLongLine.widgets, small.widgets);
    // The folders' text is bounded too, and keeps both ends of the path.
    const QString folders = ReplaceRecordQuestion::foldersText({QString::fromLatin1(longPath)});
    EXPECT_LE(folders.size(), 220);
    EXPECT_TRUE(folders.startsWith(QStringLiteral("「/r/xxx")));
    EXPECT_TRUE(folders.endsWith(QStringLiteral("xxx」")));

    QByteArray many = "{\"roots\":[\"/r\"]}\n";
    for (int i = 0; i < 250'000; ++i)
        many += "{\"original\":\"/r/" + QByteArray::number(i) + "\",\"backup\":\"" + QByteArray::number(i) + ".dat\"}\n";
    ASSERT_LT(many.size(), ReplaceJournalRecord::maximumSize);
    const auto manyEntries = recordOf(many);
    ASSERT_TRUE(manyEntries);
    const Shown everyEntry = show(manyEntries);
    EXPECT_EQ(everyEntry.rows, 250'000);
    EXPECT_EQ(everyEntry.widgets, small.widgets);
}

TEST_F(ReplaceRecordQuestionTests, PathsAndFoldersAreShownWholeOrByTheirEnds)
{
    EXPECT_EQ(ReplaceRecordFilesModel::boundedPath(QStringLiteral("/a/b.txt")), QStringLiteral("/a/b.txt"));
    const QString longPath = QStringLiteral("/start/") + QString(1000, u'm') + QStringLiteral("/end.txt");
    const QString bounded = ReplaceRecordFilesModel::boundedPath(longPath);
    EXPECT_EQ(bounded.size(), ReplaceRecordFilesModel::maximumRowText);
    EXPECT_TRUE(bounded.startsWith(QStringLiteral("/start/mmm")));
    EXPECT_TRUE(bounded.endsWith(QStringLiteral("mmm/end.txt")));
    EXPECT_TRUE(bounded.contains(QChar(0x2026)));

    EXPECT_EQ(ReplaceRecordQuestion::foldersText({QStringLiteral("/a"), QStringLiteral("/b")}),
              QStringLiteral("「/a」、「/b」"));
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(QStringLiteral("/f%1").arg(i));
    const QString folders = ReplaceRecordQuestion::foldersText(twelve);
    EXPECT_TRUE(folders.contains(QStringLiteral("「/f9」"))) << folders.toStdString();
    EXPECT_FALSE(folders.contains(QStringLiteral("/f10")));
    EXPECT_TRUE(folders.endsWith(QStringLiteral("及其他 2 個資料夾"))) << folders.toStdString();
}

} // namespace
