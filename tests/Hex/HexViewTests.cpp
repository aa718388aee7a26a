/*
 * Checks the hex view's text dump, row geometry, selection and scrolling without showing a window.
 * A fixture opens a zero-filled file of a given size in a view ten rows high; the tests then send
 * mouse, key, wheel and resize events straight to the view and read back its selection and
 * scrollY. Selections are half-open byte ranges, sixteen bytes make a row, and scrollY is in
 * pixels from the top of the first row.
 */
#include <Korvex/Hex/HexView.h>

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Fixture {
    explicit Fixture(qint64 size)
    {
        path = dir.filePath(QStringLiteral("bytes.dat"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));  // sparse: large sizes cost no disk
        file.close();
        auto opened = HexFileSource::open(QUrl::fromLocalFile(path), 65536, 8);
        EXPECT_TRUE(opened.has_value());
        // The header takes 22 pixels and a row 18, so the view is 202 high and shows 160 bytes.
        // The pixel positions and scroll distances expected below depend on this size.
        view.resize(700, 22 + 10 * 18);  // ten rows visible
        view.setSource(*opened);
    }

    // Gives the centre of a byte's cell in view coordinates, in the hex or the ASCII column. Byte
    // 37 is row 2, column 5, so unscrolled its y is 22 + 2 * 18 + 9 = 67. The current scroll
    // offset is subtracted, so call it after any scrolling, and only for a row that is then in
    // view.
    QPointF pointOf(quint64 byte, bool ascii = false) const
    {
        // The metrics need the source because the offset column widens with the file size, which
        // shifts the columns after it.
        const HexView::Metrics m = HexView::metrics(view.source().get(), HexView::contentFont());
        const double column = static_cast<double>(byte % 16);
        const double x = ascii ? m.asciiX + (column + 0.5) * m.charWidth : m.hexX + (column + 0.5) * m.hexCellWidth;
        const double y = HexView::headerHeight + HexView::rowHeight * static_cast<double>(byte / 16) - view.scrollY + 9;
        return {x, y};
    }

    // Members are destroyed in reverse order, so the view goes before the directory that holds its
    // file is removed.
    QTemporaryDir dir;
    QString path;
    HexView view;
};

// sendEvent delivers the key directly and returns once it is handled, so the view needs neither
// focus nor a visible window.
void press(HexView& view, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

} // namespace

TEST(HexDump, Layout)
{
    QByteArray sixteen;
    for (int b = 0; b < 16; ++b)
        sixteen.append(static_cast<char>(b));
    EXPECT_EQ(HexView::hexDump(0, sixteen),
              QStringLiteral("00000000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ................"));

    // Two bytes use 6 of the 48 hex characters, leaving 42 spaces, and 2 of the 16 ASCII
    // characters, leaving 14.
    const QString shortLine = HexView::hexDump(16, QByteArrayLiteral("AB"));
    EXPECT_EQ(shortLine, QStringLiteral("00000010  41 42 ") + QString(42, QLatin1Char(' ')) + QStringLiteral("  AB")
                             + QString(14, QLatin1Char(' ')));

    // 0x20 and 0x7E are the ends of the printable range and appear as themselves; their neighbours
    // 0x1F and 0x7F, and 0x80, become dots. The index skips eight digits and two spaces, the hex
    // area and a two-space gap.
    EXPECT_EQ(HexView::hexDump(0, QByteArray("\x1F\x20\x7E\x7F\x80", 5)).mid(10 + 48 + 2, 5), QStringLiteral(". ~.."));

    QByteArray seventeen(17, 'x');
    const QStringList lines = HexView::hexDump(0, seventeen).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("00000010  78 ")));
    EXPECT_FALSE(HexView::hexDump(0, seventeen).endsWith(QLatin1Char('\n')));

    // The end offset needs nine digits: every line is padded to nine.
    const QString wide = HexView::hexDump(0xFFFFFFF0ull, QByteArray(32, 'a'));
    // 0xFFFFFFF0 + 32 is 0x100000010, so the second line starts at 0x100000000 and the first gets
    // a leading zero to match it.
    EXPECT_TRUE(wide.startsWith(QStringLiteral("0FFFFFFF0  ")));
    EXPECT_TRUE(wide.split(QLatin1Char('\n'))[1].startsWith(QStringLiteral("100000000  ")));
    EXPECT_TRUE(HexView::hexDump(0, {}).isEmpty());
}

TEST(HexView, RowsAndOffsetWidth)
{
    Fixture thousand(1000);
    // 1000 / 16 is 62.5, and the partial row counts as a whole one.
    EXPECT_EQ(thousand.view.rowCount(), 63u);
    EXPECT_EQ(HexView::metrics(thousand.view.source().get(), HexView::contentFont()).offsetDigits, 8);

    // The size is 2^32 + 1, which puts the last byte at 0x100000000, the first offset with nine
    // digits.
    Fixture huge(4294967297LL);
    EXPECT_EQ(HexView::metrics(huge.view.source().get(), HexView::contentFont()).offsetDigits, 9);
}

TEST(HexView, ClicksSelectBytesRowsAndRanges)
{
    Fixture f(1000);
    HexView& view = f.view;

    // A plain click sets the anchor at 37; the shift-click on 20 then extends from it, giving 20
    // up to but not including 38.
    QTest::mouseClick(&view, Qt::LeftButton, {}, f.pointOf(37).toPoint());
    EXPECT_EQ(view.selection, (HexView::ByteRange{37, 38}));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, f.pointOf(20, true).toPoint());
    EXPECT_EQ(view.selection, (HexView::ByteRange{20, 38})) << "shift-click before the anchor includes the anchor";

    // Offset column: the row's first byte; right of the ASCII column: its last.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(12, static_cast<int>(f.pointOf(48).y())));
    EXPECT_EQ(view.selection, (HexView::ByteRange{48, 49}));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(690, static_cast<int>(f.pointOf(48).y())));
    // Row 3 covers bytes 48 to 63, so a click at its right edge gives 48 + 15 = 63.
    EXPECT_EQ(view.selection, (HexView::ByteRange{63, 64}));

    // The header changes nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(view.selection, (HexView::ByteRange{63, 64}));

    // Double-click in the short last row: from its start to the end of the file.
    view.reveal(999);
    // Row 62 starts at 62 * 16 = 992 and holds only eight bytes, so the range stops at 1000, not
    // 1008. The row had to be revealed first, since only ten rows fit.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, f.pointOf(995).toPoint());
    EXPECT_EQ(view.selection, (HexView::ByteRange{992, 1000}));
    // Beyond the bytes of the short last row: the file's last byte.
    QTest::mouseClick(&view, Qt::LeftButton, {}, f.pointOf(1007).toPoint());
    EXPECT_EQ(view.selection, (HexView::ByteRange{999, 1000}));
}

TEST(HexView, KeysMoveFromTheAnchorAndStayInTheFile)
{
    Fixture f(1000);
    HexView& view = f.view;
    press(view, Qt::Key_Right);
    EXPECT_EQ(view.selection, (HexView::ByteRange{1, 2})) << "first move is from the top byte";
    press(view, Qt::Key_Left);
    // The first Left returns to byte 0 and this one has nowhere to go; it must stay there, not
    // wrap the unsigned offset.
    press(view, Qt::Key_Left);
    EXPECT_EQ(view.selection, (HexView::ByteRange{0, 1}));
    view.reveal(5);
    press(view, Qt::Key_Up);
    EXPECT_EQ(view.selection, (HexView::ByteRange{0, 1}));

    press(view, Qt::Key_End);
    EXPECT_EQ(view.selection, (HexView::ByteRange{999, 1000}));
    // 63 rows are 1134 pixels high and 180 are visible, so the last row meets the bottom edge at
    // 954.
    EXPECT_EQ(view.scrollY, view.maximumScrollOffset()) << "the last row at the bottom edge";
    press(view, Qt::Key_Right);
    EXPECT_EQ(view.selection, (HexView::ByteRange{999, 1000}));
    press(view, Qt::Key_Home);
    EXPECT_EQ(view.selection, (HexView::ByteRange{0, 1}));
    EXPECT_EQ(view.scrollY, 0);

    press(view, Qt::Key_PageDown);
    EXPECT_EQ(view.scrollY, 10 * 18 - 18) << "a page keeps one row of the last screen";
    EXPECT_EQ(view.selection, (HexView::ByteRange{0, 1})) << "paging leaves the selection";
}

TEST(HexView, WheelAndResizeKeepTheOffsetInRange)
{
    Fixture f(1000);
    HexView& view = f.view;
    view.scrollBy(200);
    // With no pixel delta, the angle counts: 120 units are one wheel notch, worth three rows of 18
    // pixels, and a positive delta scrolls towards the top.
    QWheelEvent notch({10, 50}, {10, 50}, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &notch);
    EXPECT_EQ(view.scrollY, 200 - 54);
    // When both deltas are present the pixel delta wins: the view moves by 10, where an angle of
    // 30 at the rate above would give 13.5.
    QWheelEvent pixels({10, 50}, {10, 50}, QPoint(0, 10), QPoint(0, 30), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &pixels);
    EXPECT_EQ(view.scrollY, 200 - 54 - 10);

    int scrollReports = 0;
    view.onScrollChanged = [&] { ++scrollReports; };
    // 64 rows of space for a 63-row file leave nothing to scroll, so the old offset of 136 must be
    // pulled back to 0 and the change reported.
    view.resize(700, 22 + 64 * 18);
    // Qt holds back the resize event of a widget that isn't visible, so the test sends it itself.
    QResizeEvent resize(view.size(), QSize(700, 200));
    QCoreApplication::sendEvent(&view, &resize);
    EXPECT_EQ(view.maximumScrollOffset(), 0);
    EXPECT_EQ(view.scrollY, 0);
    EXPECT_GE(scrollReports, 1);
}

TEST(HexView, EmptyFileTakesNoInput)
{
    // With no bytes there is nothing to select: End, select all and a click must each leave the
    // selection unset, not produce an empty or negative range.
    Fixture f(0);
    press(f.view, Qt::Key_End);
    f.view.selectAll();
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_FALSE(f.view.selection.has_value());
    EXPECT_EQ(f.view.topByteOffset(), 0u);
}
