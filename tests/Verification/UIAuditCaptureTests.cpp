#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/Verification/UIAuditFixtures.h>
#include <Korvex/Verification/UIAuditReport.h>
#include <Korvex/Verification/UIAuditRunner.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString stdoutOf(const std::function<void()>& body)
{
    testing::internal::CaptureStdout();
    body();
    return QString::fromStdString(testing::internal::GetCapturedStdout());
}

QString stderrOf(const std::function<void()>& body)
{
    testing::internal::CaptureStderr();
    body();
    return QString::fromStdString(testing::internal::GetCapturedStderr());
}

// A view filled with one colour, so that the written image can be told apart.
class Swatch : public QWidget {
public:
    explicit Swatch(QColor colour)
    {
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
        resize(40, 30);
    }
};

TEST(UIAuditCaptureTest, ViewWithoutAreaIsSkippedAndWritesNothing)
{
    QTemporaryDir out;
    Swatch flat(Qt::red);
    flat.resize(0, 30);
    for (const bool pdf : {false, true}) {
        const QString printed = stdoutOf([&] {
            EXPECT_FALSE(pdf ? UIAuditRunner::capturePDF(&flat, "flat.png", out.path())
                             : UIAuditRunner::capture(&flat, "flat.png", out.path()));
        });
        EXPECT_EQ(printed, pdf ? "PDF SKIP flat.png\n" : "CAPTURE SKIP flat.png\n");
        EXPECT_FALSE(QFileInfo::exists(out.filePath("flat.png")));
    }
}

// A view that is not shown but has a size is drawn all the same, by both
// captures; a second capture under the same name replaces the first.
TEST(UIAuditCaptureTest, HiddenViewIsCapturedAndASecondCaptureReplacesTheFirst)
{
    QTemporaryDir out;
    for (const bool pdf : {false, true}) {
        const auto take = [&](QWidget& view) {
            return pdf ? UIAuditRunner::capturePDF(&view, "swatch.png", out.path())
                       : UIAuditRunner::capture(&view, "swatch.png", out.path());
        };
        Swatch red(Qt::red);
        Swatch blue(Qt::blue);
        QString printed = stdoutOf([&] { EXPECT_TRUE(take(red)); });
        EXPECT_EQ(printed, "WROTE swatch.png\n");
        QImage image(out.filePath("swatch.png"));
        ASSERT_FALSE(image.isNull()) << pdf;
        EXPECT_EQ(image.size(), QSize(40, 30));
        EXPECT_EQ(QColor(image.pixel(20, 15)), QColor(Qt::red)) << pdf;

        printed = stdoutOf([&] { EXPECT_TRUE(take(blue)); });
        image.load(out.filePath("swatch.png"));
        EXPECT_EQ(QColor(image.pixel(20, 15)), QColor(Qt::blue)) << pdf;
    }
}

TEST(UIAuditCaptureTest, UnwritableFolderIsReported)
{
    QTemporaryDir out;
    Swatch swatch(Qt::green);
    const QString missing = out.filePath("missing/folder");
    const QString printed = stdoutOf([&] {
        EXPECT_FALSE(UIAuditRunner::capture(&swatch, "a.png", missing));
        EXPECT_FALSE(UIAuditRunner::capturePDF(&swatch, "b.png", missing));
    });
    EXPECT_TRUE(printed.startsWith("CAPTURE WRITE FAILED a.png: ")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("\nPDF WRITE FAILED b.png: ")) << printed.toStdString();
}

// Without a page there is nothing to snapshot or probe: both report it at once
// instead of waiting out their time limits.
TEST(UIAuditCaptureTest, PreviewWithoutPageAnswersAtOnce)
{
    QTemporaryDir out;
    EXPECT_EQ(stdoutOf([&] { UIAuditRunner::capturePreview(nullptr, "web.png", out.path()); }), "WEBVIEW SKIP web.png\n");
    EXPECT_EQ(stderrOf([] { UIAuditRunner::inspectPreview(nullptr, "split"); }),
              "[UI-AUDIT] PREVIEW split: nil preview\n");

    MarkdownPreviewController pageless;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(stdoutOf([&] { UIAuditRunner::capturePreview(&pageless, "web.png", out.path()); }),
              "WEBVIEW CAPTURE FAILED web.png\n");
    const QString logged = stderrOf([&] { UIAuditRunner::inspectPreview(&pageless, "full"); });
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(logged.startsWith("[UI-AUDIT] PREVIEW full: nil error=")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("error=nil"));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("web.png")));
}

TEST(UIAuditReportTest, SubviewLinesByKindOfView)
{
    QWidget parent;
    auto* popup = new QComboBox(&parent);
    popup->addItems({"English", "日本語"});
    popup->setCurrentIndex(1);
    popup->setGeometry(160, 450, 250, 26);
    auto* box = new QCheckBox("Word wrap", &parent);
    box->setChecked(true);
    box->setGeometry(20, 170, 220, 20);
    auto* button = new QPushButton("Close", &parent);
    button->setGeometry(340, 20, 80, 28);
    auto* label = new QLabel("Theme", &parent);
    label->setGeometry(20, 415, 130, 18);
    label->hide();
    auto* plain = new QWidget(&parent);
    plain->setGeometry(0, 0, 10, 10);

    struct Case {
        QWidget* view;
        QString preferences;
        QString panel;
    };
    const QList<Case> cases = {
        {popup, "  QComboBox frame=(160, 450, 250, 26) hidden=false selected=日本語", ""},
        {box, "  QCheckBox frame=(20, 170, 220, 20) hidden=false title=Word wrap state=1",
         "  button=Word wrap frame=(20, 170, 220, 20) hidden=false"},
        {button, "  QPushButton frame=(340, 20, 80, 28) hidden=false title=Close state=0",
         "  button=Close frame=(340, 20, 80, 28) hidden=false"},
        {label, "  QLabel frame=(20, 415, 130, 18) hidden=true text=Theme",
         "  text=Theme frame=(20, 415, 130, 18) hidden=true"},
        {plain, "  QWidget frame=(0, 0, 10, 10) hidden=false", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIAuditReport::preferencesSubviewLine(c.view), c.preferences);
        EXPECT_EQ(UIAuditReport::panelSubviewLine(c.view), c.panel);
    }
    EXPECT_EQ(UIAuditReport::frameText(nullptr), "(0, 0, 0, 0)");
}

TEST(UIAuditReportTest, TextLengthCountsWhatAReaderSeesAsOneCharacter)
{
    EXPECT_EQ(UIAuditReport::characterCount(""), 0);
    EXPECT_EQ(UIAuditReport::characterCount("abc\n"), 4);
    EXPECT_EQ(UIAuditReport::characterCount("e\u0301"), 1);          // e + combining acute
    EXPECT_EQ(UIAuditReport::characterCount("\U0001F600!"), 2);      // surrogate pair
    EXPECT_EQ(UIAuditReport::characterCount("漢字"), 2);
}

TEST(UIAuditFixturesTest, CompareVersionsDifferAsTheScreensNeed)
{
    const QList<QByteArray> left = UIAuditFixtures::compareLeft().split('\n');
    const QList<QByteArray> right = UIAuditFixtures::compareRight().split('\n');
    EXPECT_EQ(left.size(), 20);
    EXPECT_EQ(right.size(), 27);
    EXPECT_FALSE(UIAuditFixtures::compareLeft().endsWith('\n'));
    EXPECT_FALSE(UIAuditFixtures::compareRight().endsWith('\n'));
    EXPECT_EQ(left.first(), "#include <string>");
    EXPECT_EQ(right.first(), "#include <string>");
    EXPECT_TRUE(left.at(1).isEmpty());

    QList<int> changed;
    for (int i = 0; i < left.size(); ++i) {
        if (left.at(i) != right.at(i))
            changed.append(i);
    }
    ASSERT_EQ(changed.size(), 3);
    EXPECT_TRUE(left.at(changed.at(0)).contains("(false)") && right.at(changed.at(0)).contains("= false"));
    EXPECT_TRUE(left.at(changed.at(2)).contains(" < ") && right.at(changed.at(2)).contains(" <= "));
    EXPECT_TRUE(right.at(21).contains("doFindPrevious"));
    EXPECT_GE(UIAuditFixtures::compareLeft().count("nLength"), 3);

    const QList<QByteArray> longer = UIAuditFixtures::compareLeftLong().split('\n');
    EXPECT_EQ(longer.size(), 24);
    EXPECT_EQ(longer.mid(0, 6), (QList<QByteArray>{"#include <string>", "", "df", "df", "d", ""}));
}

TEST(UIAuditFixturesTest, TabFilesAreWrittenInTheirOrder)
{
    QTemporaryDir folder;
    const QList<QUrl> urls = UIAuditFixtures::writeTabFiles(folder.path());
    QStringList names;
    for (const QUrl& url : urls) {
        names << url.fileName();
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << url.fileName().toStdString();
    }
    EXPECT_EQ(names, (QStringList{"notes.txt", "Greeting.swift", "data.json", "photo.png", "report.docx", "budget.xlsx"}));
    QFile json(folder.filePath("data.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    EXPECT_EQ(json.readAll(), "{\"name\": \"Korvex\", \"tabs\": 4}\n");
    EXPECT_EQ(QFileInfo(folder.filePath("report.docx")).size(), 4);
}

} // namespace
