/*
 * Drives the hex viewer's window controller as a user would, on files of chosen sizes. The static
 * helpers for parsing offsets and composing texts are tested directly; the remaining tests open a
 * controller and follow an action from the offset field, scroller or keyboard through to the
 * view's selection, scroll offset and status text. Closing must also close the HexFileSource,
 * which the tests detect by reading a byte from it afterwards.
 */
#include <Korvex/Hex/HexView.h>
#include <Korvex/Hex/HexViewerRootView.h>
#include <Korvex/Hex/HexViewerWindowController.h>
#include <Platform/UI/ElidingLabel.h>
#include <Platform/UI/Scroller.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <tests/support/WindowCloseKeyCheck.h>

#include <gtest/gtest.h>

namespace {

// Creates a zero-filled file and opens a viewer on it, with the window in the shown state but kept
// off the screen. The caller owns the controller, and declares the temporary directory before it
// so that the file outlives the viewer.
std::unique_ptr<HexViewerWindowController> openViewer(const QString& path, qint64 size)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    file.close();
    auto created = HexViewerWindowController::create(QUrl::fromLocalFile(path));
    EXPECT_TRUE(created.has_value());
    auto controller = std::move(*created);
    // The attribute must be set before show(), or the window would appear on the desktop.
    controller->window()->setAttribute(Qt::WA_DontShowOnScreen);
    controller->window()->show();
    return controller;
}

} // namespace

TEST(HexViewerWindowController, ParseOffset)
{
    // Bare digits are decimal, so 26 means 26; a 0x or $ prefix, or a letter digit as in 1A, makes
    // the number hexadecimal. Commas and underscores between digits are dropped and outer white
    // space is trimmed, but an inner space is an error. One sign is accepted, though a minus only
    // before zero. 18446744073709551615 is 2^64 - 1, the largest offset; one more is refused
    // instead of wrapping to 0.
    const std::pair<const char*, std::optional<quint64>> cases[] = {
        {"0x1A", 26}, {"1A", 26}, {"0X1a", 26}, {"$1a", 26}, {"26", 26}, {" 0x1a \n", 26},
        {"1,024", 1024}, {"1_024", 1024}, {"+12", 12}, {"-0", 0},
        {"18446744073709551615", ~0ull}, {"0xFFFFFFFFFFFFFFFF", ~0ull},
        {"18446744073709551616", std::nullopt}, {"0x10000000000000000", std::nullopt},
        {"nope", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt}, {"$", std::nullopt},
        {"1 024", std::nullopt}, {"1.5", std::nullopt}, {"-1", std::nullopt}, {"++1", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(HexViewerWindowController::parseOffset(QString::fromUtf8(text)), expected) << text;
}

TEST(HexViewerWindowController, StatusAndDescriptionTexts)
{
    // The selection is a start and an exclusive end, so 16 and 32 give 0x10 – 0x20 and a length of
    // 16. Without a selection the text starts with the first argument, the offset passed in.
    EXPECT_EQ(HexViewerWindowController::statusText(0x20, 1000, std::pair<quint64, quint64>(16, 32)),
              QStringLiteral("0x10 – 0x20  ·  16 bytes  ·  唯讀"));
    EXPECT_TRUE(HexViewerWindowController::statusText(0, 1000, std::nullopt).startsWith(QStringLiteral("0x0  ·  ")));

    QTemporaryDir dir;
    // The long folder name pushes the path past 120 characters. The description then keeps the
    // last 119 behind an ellipsis, so the file name survives and the beginning of the path is
    // lost.
    const QString folder = dir.filePath(QString(150, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto controller = openViewer(folder + QStringLiteral("/bytes.dat"), 10);
    const QString description = HexViewerWindowController::fileDescription(*controller->source());
    const QString path = controller->fileURL().toLocalFile();
    EXPECT_TRUE(description.contains(QStringLiteral("…") + path.right(119) + QStringLiteral("  ·  ")));
    EXPECT_TRUE(description.contains(QStringLiteral("10 bytes  ·  ")));
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("bytes.dat — Hex 檢視器"));
}

TEST(HexViewerWindowController, TheHeaderGivesTheSizeInWordsAndInBytesOnlyWhereTheyDiffer)
{
    // Units are decimal: 1000 bytes are already 1 KB, and 1234567 bytes round to 1.2 MB. Below
    // 1000 the worded size is the exact count, so it isn't given twice. The slash that ends each
    // expected start is the first character of the path.
    const struct {
        qint64 size;
        const char* start;
    } cases[] = {
        {0, "0 bytes  ·  /"},
        {1, "1 byte  ·  /"},
        {764, "764 bytes  ·  /"},
        {999, "999 bytes  ·  /"},
        {1000, "1 KB  ·  1000 bytes  ·  /"},
        {1234567, "1.2 MB  ·  1234567 bytes  ·  /"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        auto controller = openViewer(dir.filePath(QStringLiteral("file%1.dat").arg(c.size)), c.size);
        const QString description = HexViewerWindowController::fileDescription(*controller->source());
        EXPECT_TRUE(description.startsWith(QString::fromUtf8(c.start))) << c.size << ": " << qPrintable(description);
        EXPECT_EQ(controller->rootView()->sizeLabel->fullText(), description) << c.size;
    }
}

TEST(HexViewerWindowController, LayoutAtMinimumWidth)
{
    QTemporaryDir dir;
    auto controller = openViewer(dir.filePath(QStringLiteral("bytes.dat")), 1000);
    // The new size takes effect in the child widgets once pending events have run, so the widths
    // are read only after processEvents().
    controller->window()->resize(700, 360);
    QCoreApplication::processEvents();
    HexViewerRootView* root = controller->rootView();
    EXPECT_EQ(root->titleLabel->width(), 404);
    EXPECT_EQ(root->statusLabel->width(), 582);
    // The hex view leaves 14 of the 700 pixels, and the scroller must end exactly at the right
    // edge. These widths are fixed numbers, so a change to margins or button sizes means updating
    // them.
    EXPECT_EQ(root->hexView->width(), 686);
    EXPECT_EQ(root->scroller->geometry().x() + root->scroller->width(), root->width());
}

TEST(HexViewerWindowController, GoToOffsetPastTheEndSelectsTheLastByte)
{
    QTemporaryDir dir;
    auto controller = openViewer(dir.filePath(QStringLiteral("bytes.dat")), 1000);
    HexViewerRootView* root = controller->rootView();
    // 0xFFFFF is 1048575, far beyond the 1000 bytes, and is brought down to the last byte, 999. A
    // successful jump clears the field, whereas text that can't be parsed leaves both the field
    // and the selection alone.
    root->offsetField->setText(QStringLiteral("0xFFFFF"));
    controller->goToOffset();
    EXPECT_EQ(root->hexView->selection, (HexView::ByteRange{999, 1000}));
    EXPECT_TRUE(root->offsetField->text().isEmpty());
    EXPECT_EQ(root->hexView->scrollY, root->hexView->maximumScrollOffset());

    root->offsetField->setText(QStringLiteral("zz"));
    controller->goToOffset();
    EXPECT_EQ(root->offsetField->text(), QStringLiteral("zz")) << "kept for correction";
    EXPECT_EQ(root->hexView->selection, (HexView::ByteRange{999, 1000}));
}

TEST(HexViewerWindowController, ScrollerFollowsTheViewAndDrivesIt)
{
    QTemporaryDir dir;
    // 2^32 bytes make 2^28 rows, or 4831838208 pixels at 18 each. That is more than a 32-bit int
    // can hold, so scroll positions have to be handled as doubles.
    auto controller = openViewer(dir.filePath(QStringLiteral("huge.dat")), 1LL << 32);
    HexViewerRootView* root = controller->rootView();
    EXPECT_TRUE(root->scroller->isEnabled());
    EXPECT_DOUBLE_EQ(root->scroller->knobProportion(), 0.03) << "never below 3% of the track";

    // Setting the value and then sending the action stands in for a user dragging the knob to the
    // end.
    root->scroller->setDoubleValue(1.0);
    root->scroller->sendAction();
    EXPECT_EQ(root->hexView->scrollY, root->hexView->maximumScrollOffset());
    // Offsets that begin with 0xFFFFF cover the last 4096 bytes, or 256 rows, so the test holds
    // for any window showing no more rows than that.
    EXPECT_TRUE(root->statusLabel->fullText().startsWith(QStringLiteral("0xFFFFF"))) << qPrintable(root->statusLabel->fullText());

    // Page steps scroll by the view's page, not the scroll bar's own step.
    const double before = root->hexView->scrollY;
    root->scroller->triggerAction(QAbstractSlider::SliderPageStepSub);
    // The same page as the Page Down key uses: the height below the header less one row, which
    // stays visible for orientation. The max keeps the visible height from going negative when the
    // view is shorter than its header.
    const double page = std::max(0.0, root->hexView->height() - HexView::headerHeight) - HexView::rowHeight;
    EXPECT_DOUBLE_EQ(root->hexView->scrollY, before - page);
    // The knob must follow the view after the page step; the tolerance leaves room for rounding in
    // the scroller's own value.
    EXPECT_NEAR(root->scroller->doubleValue(), root->hexView->scrollY / root->hexView->maximumScrollOffset(), 1e-6);
}

TEST(HexViewerWindowController, EmptyFileDisablesNavigation)
{
    QTemporaryDir dir;
    auto controller = openViewer(dir.filePath(QStringLiteral("empty")), 0);
    HexViewerRootView* root = controller->rootView();
    EXPECT_FALSE(root->goButton->isEnabled());
    EXPECT_FALSE(root->scroller->isEnabled());
    // A knob as long as the track shows that there is nothing to scroll.
    EXPECT_DOUBLE_EQ(root->scroller->knobProportion(), 1.0);
}

TEST(HexViewerWindowController, ClosingClosesTheSourceAndReportsOnce)
{
    QTemporaryDir dir;
    auto controller = openViewer(dir.filePath(QStringLiteral("bytes.dat")), 100);
    int closes = 0;
    controller->onClose = [&] { ++closes; };
    controller->window()->close();
    // The window's close has already run the callback, so this second close must not report again.
    controller->close();
    EXPECT_EQ(closes, 1);
    // The source object is still reachable through the controller, but an empty read shows that it
    // was closed and not just hidden with the window.
    EXPECT_TRUE(controller->source()->data(0, 1).isEmpty());
}

// The viewer has no menu of its own: Escape and Ctrl+W close it wherever the
// focus is, and close its file as the close box does.
TEST(HexViewerWindowController, EscapeAndCtrlWCloseTheWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file must not be empty, because the empty read at the end proves a closed source only if
    // there were bytes to read.
    file.write(QByteArray(100, 'x'));
    file.close();
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        // A text field may handle keys itself before the window sees them, so each key is tried
        // with the focus there as well as in the hex view. Every combination gets a new
        // controller, as the previous one has been closed.
        for (const bool inOffsetField : {false, true}) {
            auto created = HexViewerWindowController::create(QUrl::fromLocalFile(path));
            ASSERT_TRUE(created.has_value());
            const std::unique_ptr<HexViewerWindowController> controller = std::move(*created);
            int closes = 0;
            controller->onClose = [&] { ++closes; };
            QWidget* focus = inOffsetField ? static_cast<QWidget*>(controller->rootView()->offsetField)
                                           : controller->rootView()->hexView;
            EXPECT_TRUE(pressingClosesWindow(controller->window(), focus, keys))
                << QKeySequence(keys).toString().toStdString() << (inOffsetField ? " in the offset field" : "");
            EXPECT_EQ(closes, 1);
            EXPECT_TRUE(controller->source()->data(0, 1).isEmpty());
        }
    }
}

TEST(HexViewerWindowController, FolderIsRefusedWithoutAWindow)
{
    QTemporaryDir dir;
    const auto created = HexViewerWindowController::create(QUrl::fromLocalFile(dir.path()));
    ASSERT_FALSE(created.has_value());
    // The refusal comes from HexFileSource and reaches the caller with its code unchanged.
    EXPECT_EQ(created.error().code, static_cast<int>(HexFileSource::SourceError::notAFile));
}
