#include "PanesFixture.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Editor/Minimap/MinimapRenderer.h>

#include <QMouseEvent>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using MinimapRenderer::LineKind;

namespace {

const MinimapRenderer::Palette palette{qRgb(0, 0, 0),     qRgb(1, 1, 1),   qRgb(2, 2, 2), qRgb(3, 3, 3),
                                       qRgb(4, 4, 4), qRgb(5, 5, 5), qRgb(6, 6, 6)};

Platform::TextSnapshot snapshotOf(const QString& text)
{
    return Platform::TextSnapshot(Platform::TextRope(text), 0);
}

// The rows of the picture holding any stroke.
QList<int> drawnRows(const QImage& image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                rows.append(y);
                break;
            }
    return rows;
}

// The picture as a plain scan of the whole flat text draws it: every line in
// turn, split at LF, the first non-blank one of each row drawn unless the row
// above it holds one. The renderer,
// which reads only the lines it looks at, must draw exactly this.
QImage scannedPicture(const QString& text, QSizeF size)
{
    const int width = std::max(int(size.width()), 1);
    const int height = std::max(int(size.height()), 1);
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor::fromRgb(palette.background));
    const QStringList lines = text.split(u'\n');
    const double step = std::min(double(height) / double(lines.size()), 3.0);
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space; };
    int lastRow = -2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int row = int(std::clamp<qint64>(qint64(std::trunc(double(i) * step)), 0, height - 1));
        if (row <= lastRow + 1)
            continue;
        const QString sample = lines[i].left(100);
        const auto isWord = [&](QChar c) { return !blank(c); };
        const auto firstWord = std::find_if(sample.begin(), sample.end(), isWord);
        if (firstWord == sample.end())
            continue;
        const qsizetype first = firstWord - sample.begin();
        const qsizetype last = sample.size() - (std::find_if(sample.rbegin(), sample.rend(), isWord) - sample.rbegin());
        lastRow = row;
        const QRgb color = palette.color(MinimapRenderer::lineKind(QStringView(sample).mid(first, last - first)));
        const auto xOf = [&](qsizetype column) {
            return std::min<qint64>(qint64(first) * width / 120 + qint64(column - first) * width / 90, width);
        };
        for (qsizetype column = first; column < last; ++column) {
            if (blank(sample[column]))
                continue;
            const qsizetype wordStart = column;
            while (column < last && !blank(sample[column]))
                ++column;
            const qint64 x0 = std::min<qint64>(xOf(wordStart), width - 1);
            for (qint64 x = x0; x < std::min<qint64>(std::max(xOf(column), x0 + 1), width); ++x)
                image.setPixel(int(x), row, color);
        }
    }
    return image;
}

// Lines of 0 to `longest` units picked at random from `alphabet`, a fifth of
// them in runs of blank lines.
QString randomLines(quint32 sequence, int lineCount, int longest, QStringView alphabet)
{
    std::mt19937 engine(sequence);
    const auto below = [&](int bound) { return int(engine() % quint32(bound)); };
    QStringList lines;
    while (lines.size() < lineCount) {
        if (below(5) == 0) {
            for (int run = below(40) + 1; run > 0; --run)
                lines.append(QString(below(3), below(2) ? u' ' : u'\t'));
            continue;
        }
        QString line(below(longest + 1), u' ');
        for (QChar& c : line)
            c = alphabet[below(int(alphabet.size()))];
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString firstDifference(const QImage& image, const QImage& expected)
{
    if (image.size() != expected.size())
        return QStringLiteral("size");
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel %1,%2").arg(x).arg(y);
    return {};
}

} // namespace

TEST(MinimapRenderer, ShortDocumentsTakeThreeRowsALine)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines.append(QStringLiteral("line"));
    const auto image = MinimapRenderer::render(snapshotOf(lines.join(u'\n')), palette, QSizeF(92, 600));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(92, 600));
    EXPECT_EQ(drawnRows(*image), (QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
    EXPECT_FALSE(MinimapRenderer::render(snapshotOf(QString()), palette, QSizeF(92, 600)));
}

TEST(MinimapRenderer, LongDocumentsShareRowsAndBlankLinesDrawNothing)
{
    QStringList lines;
    for (int i = 0; i < 1200; ++i)
        lines.append(i % 2 == 0 ? QStringLiteral("   ") : QStringLiteral("x"));
    const auto image = MinimapRenderer::render(snapshotOf(lines.join(u'\n')), palette, QSizeF(92, 600));
    ASSERT_TRUE(image);
    // Step 0.5: the odd lines 1, 3, 5 ... land on rows 0, 1, 2 ...; the blank
    // ones draw nothing, and a row of background lies between drawn rows.
    QList<int> everyOtherRow;
    for (int row = 0; row < 600; row += 2)
        everyOtherRow.append(row);
    EXPECT_EQ(drawnRows(*image), everyOtherRow);
}

TEST(MinimapRenderer, ManyLinesToARowDrawOneStrokeNotASolidBlock)
{
    // Short lines and full-width lines alternating, a hundred to each row: each
    // row shows one line's stroke, not the union of them all.
    QStringList lines;
    for (int i = 0; i < 60'000; ++i)
        lines.append(i % 2 == 0 ? QStringLiteral("ab") : QString(100, u'x'));
    for (const bool bytes : {false, true}) {
        const QString text = lines.join(u'\n');
        const auto image = bytes ? MinimapRenderer::renderBytes(text.toUtf8(), palette, QSizeF(92, 600))
                                 : MinimapRenderer::renderLines(snapshotOf(text), palette, QSizeF(92, 600));
        ASSERT_TRUE(image);
        int wideRows = 0;
        for (int y = 0; y < image->height(); ++y)
            wideRows += image->pixel(image->width() / 2, y) != qRgb(0, 0, 0);
        EXPECT_EQ(wideRows, 0) << (bytes ? "bytes" : "lines");
        EXPECT_EQ(drawnRows(*image).size(), 300) << (bytes ? "bytes" : "lines");
    }
}

TEST(MinimapRenderer, LinesThatAllReachTheEdgeKeepTheGapsBetweenTheirWordsAndLines)
{
    // A log: every line longer than the picture is wide, hundreds to a row,
    // with a space after the date and the time in the same columns. Drawn on
    // every row, it was one block striped only by those spaces.
    QStringList lines;
    for (int i = 0; i < 60'000; ++i)
        lines.append(QStringLiteral("2026-12-01 00:00:%1.123 INFO  [worker-%2] request done id=%3 ms=%4 size=%5 port=%6 status=ok user=admin")
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 16)
                         .arg(i * 7919 % 100000)
                         .arg(i % 977)
                         .arg(i * 31 % 65536)
                         .arg(i % 9000 + 1000));
    const QString text = lines.join(u'\n');
    ASSERT_GT(lines.first().size(), 90);
    for (const bool bytes : {false, true}) {
        const auto image = bytes ? MinimapRenderer::renderBytes(text.toUtf8(), palette, QSizeF(92, 600))
                                 : MinimapRenderer::renderLines(snapshotOf(text), palette, QSizeF(92, 600));
        ASSERT_TRUE(image);
        EXPECT_EQ(drawnRows(*image).size(), 300) << bytes;
        for (int y = 0; y < image->height(); ++y) {
            if (y % 2 == 1) {
                // The room between lines.
                for (int x = 0; x < image->width(); ++x)
                    ASSERT_EQ(image->pixel(x, y), qRgb(0, 0, 0)) << bytes << " row " << y;
                continue;
            }
            // "2026-12-01" fills columns 0 to 9, the space after it column 10.
            ASSERT_EQ(image->pixel(5, y), palette.number) << bytes << " row " << y;
            ASSERT_EQ(image->pixel(10, y), qRgb(0, 0, 0)) << bytes << " row " << y;
            ASSERT_EQ(image->pixel(11, y), palette.number) << bytes << " row " << y;
        }
    }
}

TEST(MinimapRenderer, StrokesFollowIndentAndWidthInBothRenderers)
{
    const QString line = QString(60, u' ') + QStringLiteral("abc");
    for (const bool bytes : {false, true}) {
        const auto image = bytes ? MinimapRenderer::renderBytes(line.toUtf8(), palette, QSizeF(92, 100))
                                 : MinimapRenderer::renderLines(snapshotOf(line), palette, QSizeF(92, 100));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixel(45, 0), qRgb(0, 0, 0)) << bytes;
        EXPECT_EQ(image->pixel(46, 0), palette.plain) << bytes;  // 60 x 92 / 120
        EXPECT_EQ(image->pixel(48, 0), palette.plain) << bytes;  // 3 x 92 / 90 = 3 pixels
        EXPECT_EQ(image->pixel(49, 0), qRgb(0, 0, 0)) << bytes;
    }
}

TEST(MinimapRenderer, ReadingOnlyTheDrawnLinesDrawsWhatAScanOfTheWholeTextDraws)
{
    const QString code = QStringLiteral("abcXYZ019 _#/*-\"'\t  ({;})=<!");
    // Carriage returns, U+2028, NEL and form feeds do not end a line here.
    const QString breaksOfOtherKinds = QStringLiteral("ab \r\u2028\u2029\u0085\f\v\u3000\u00a0x");
    const QString emoji = QStringLiteral("\U0001F600 a\U0001F600");
    QStringList indents;
    for (int i = 0; i < 300; ++i)
        indents.append(QString(i % 13, i % 2 ? u'\t' : u' ') + QStringLiteral("if (x) return y;"));
    QStringList longLines;
    for (const int spaces : {0, 98, 99, 100, 101, 150})
        longLines.append(QString(spaces, u' ') + QStringLiteral("tail ") + QString(120, u'w'));
    QStringList blankRuns;
    for (int i = 0; i < 3000; ++i)
        blankRuns.append(i % 97 < 90 ? QString(i % 4, u' ') : QStringLiteral("x = %1").arg(i));
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"one character", QStringLiteral("x")},
        {"only line feeds", QString(5000, u'\n')},
        {"a final line feed", QStringLiteral("int a;\n  b = 1;\n")},
        {"two final line feeds", QStringLiteral("int a;\n\n")},
        {"carriage return line ends", QStringLiteral("int a;\r\n  \r\n\r\"b\"\r\n\r")},
        {"other line breaks", (breaksOfOtherKinds + u'\n').repeated(2000)},
        {"surrogate pairs", (emoji.repeated(30) + u'\n').repeated(4000)},
        {"indents and tabs", indents.join(u'\n')},
        {"lines over 100 units", longLines.join(u'\n').repeated(500)},
        {"blank runs", blankRuns.join(u'\n')},
        {"short random", randomLines(1, 40, 60, code)},
        {"long random", randomLines(2, 12'000, 160, code)},
        {"many lines to a row", randomLines(3, 60'000, 8, code)},
        {"long lines across chunks", randomLines(4, 3'000, 900, code + breaksOfOtherKinds + emoji)},
    };
    const QSizeF sizes[] = {{92, 600}, {92, 100}, {92, 2000}, {37.6, 999.9}, {200, 7}, {1, 1}};
    for (const auto& c : cases)
        for (const QSizeF size : sizes) {
            const std::optional<QImage> image = MinimapRenderer::renderLines(snapshotOf(c.text), palette, size);
            ASSERT_TRUE(image) << c.name;
            const QString difference = firstDifference(*image, scannedPicture(c.text, size));
            EXPECT_TRUE(difference.isEmpty())
                << c.name << " at " << size.width() << "x" << size.height() << ": " << difference.toStdString();
        }
}

TEST(MinimapRenderer, LinesAreColouredByAQuickGuess)
{
    const struct {
        const char* line;
        LineKind lines, bytes;
    } cases[] = {
        {"// note", LineKind::comment, LineKind::comment},
        {"/* block", LineKind::comment, LineKind::plain},
        {"# heading", LineKind::comment, LineKind::comment},
        {"<!-- x -->", LineKind::comment, LineKind::comment},
        {"s = \"text\"", LineKind::string, LineKind::string},
        {"return value", LineKind::keyword, LineKind::keyword},
        {"Return value", LineKind::keyword, LineKind::type},
        {"Widget w", LineKind::type, LineKind::type},
        {"x = 42", LineKind::number, LineKind::number},
        {"static int", LineKind::plain, LineKind::keyword},
        {"plain words", LineKind::plain, LineKind::plain},
    };
    for (const auto& c : cases) {
        const QByteArray bytes(c.line);
        EXPECT_EQ(MinimapRenderer::lineKind(QString::fromLatin1(c.line)), c.lines) << c.line;
        EXPECT_EQ(MinimapRenderer::byteLineKind(bytes.constData(), bytes.size()), c.bytes) << c.line;
    }
}

TEST(MinimapRenderer, TheByteRendererTakesOverAboveAMillionUnits)
{
    // "/* x" is a comment only for the line renderer: the colour tells which one drew.
    const QString exact = QStringLiteral("/* x\n") + QString(MinimapRenderer::lineRendererLimit - 5, u' ');
    ASSERT_EQ(exact.size(), MinimapRenderer::lineRendererLimit);
    EXPECT_EQ(MinimapRenderer::render(snapshotOf(exact), palette, QSizeF(92, 100))->pixel(0, 0), palette.comment);
    EXPECT_EQ(MinimapRenderer::render(snapshotOf(exact + u' '), palette, QSizeF(92, 100))->pixel(0, 0), palette.plain);
}

TEST(MinimapImageView, ClicksMapTopToStartAndBottomToEnd)
{
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(0, 400), 0);
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(100, 400), 0.25);
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(500, 400), 1);
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(-3, 0), 0);
}

class MinimapTest : public PanesTest {
protected:
    void SetUp() override
    {
        Platform::UserDefaults::standard().set(QStringLiteral("ShowMinimap"), true);
        PanesTest::SetUp();
        EditorFeatures::of<EditorMinimapFeature>(*editor).setShown(true);
        editor->relayout();
    }
};

TEST_F(MinimapTest, AClickScrollsTheEditorThereAndTheIndicatorFollows)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    openTabs({lines.join(u'\n')});
    EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
    MinimapImageView& minimap = *EditorFeatures::of<EditorMinimapFeature>(*editor).view();
    ASSERT_TRUE(minimap.isVisible());
    EXPECT_EQ(minimap.width(), 92);
    EXPECT_FALSE(minimap.image().isNull());
    EXPECT_EQ(minimap.image().size(), minimap.size());

    const double largest = editor->documentHeight() - view().height();
    ASSERT_GT(largest, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, minimap.height() / 2.0), minimap.mapToGlobal(QPointF(40, minimap.height() / 2.0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&minimap, &press);
    EXPECT_NEAR(editor->textScrollOffset(), largest / 2, 1);
    EXPECT_NEAR(minimap.viewportProgress, 0.5, 0.01);
    EXPECT_TRUE(minimap.viewportIndicator()->isVisible());

    QMouseEvent bottom(QEvent::MouseButtonPress, QPointF(40, minimap.height() - 1), minimap.mapToGlobal(QPointF(40, minimap.height() - 1)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&minimap, &bottom);
    // Scrolled to the end: the indicator touches the bottom edge.
    EXPECT_NEAR(minimap.viewportIndicator()->geometry().bottom() + 1, minimap.height(), 1);
}

TEST_F(MinimapTest, AnEmptyDocumentHidesTheMinimapAndGivesItsWidthBack)
{
    openTabs({QString()});
    EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
    EXPECT_FALSE(EditorFeatures::of<EditorMinimapFeature>(*editor).canDisplay());
    EXPECT_FALSE(EditorFeatures::of<EditorMinimapFeature>(*editor).view()->isVisible());
    const int wide = view().width();
    type(QStringLiteral("x"));
    EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
    EXPECT_TRUE(EditorFeatures::of<EditorMinimapFeature>(*editor).view()->isVisible());
    EXPECT_EQ(view().width(), wide - 92);
    // The whole document fits: no indicator.
    EXPECT_FALSE(EditorFeatures::of<EditorMinimapFeature>(*editor).view()->viewportIndicator()->isVisible());
}

TEST_F(MinimapTest, ALongTextIsDrawnOffTheInterfaceThreadAndThenShown)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("    int value%1 = %1;").arg(i));
    openTabs({lines.join(u'\n')});
    EditorFeatures::of<EditorMinimapFeature>(*editor).release();
    EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
    MinimapImageView& minimap = *EditorFeatures::of<EditorMinimapFeature>(*editor).view();
    waitFor([&] { return !minimap.image().isNull(); });
    ASSERT_FALSE(minimap.image().isNull());
    EXPECT_EQ(minimap.image().size(), minimap.size());
    // Drawing it left no second copy of the text behind.
    EXPECT_FALSE(view().textStorage()->holdsFlatCopyForTesting());
    // A newer refresh wins over a picture still being drawn for an older one.
    EditorFeatures::of<EditorMinimapFeature>(*editor).release();
    EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
    EditorFeatures::of<EditorMinimapFeature>(*editor).release();
    pump(0.5);
    EXPECT_TRUE(minimap.image().isNull());
}

TEST_F(MinimapTest, AnotherDocumentsPictureGoesAtOnce)
{
    const auto docs = openTabs({QStringLiteral("first\ndocument\n"), QStringLiteral("second\n")});
    EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
    MinimapImageView& minimap = *EditorFeatures::of<EditorMinimapFeature>(*editor).view();
    ASSERT_FALSE(minimap.image().isNull());
    EXPECT_EQ(minimap.imageDocument(), docs[0]->tabID);

    // Switching shows no picture until the second document's own is drawn.
    editor->switchToDocument(docs[1]);
    EXPECT_TRUE(minimap.image().isNull());
    EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
    EXPECT_EQ(minimap.imageDocument(), docs[1]->tabID);

    minimap.dropImageUnlessOf(docs[1]->tabID);
    EXPECT_FALSE(minimap.image().isNull());
    minimap.dropImageUnlessOf(docs[0]->tabID);
    EXPECT_TRUE(minimap.image().isNull());
}

TEST_F(MinimapTest, TextTheEditorDoesNotColourIsDrawnInTheTextColour)
{
    // A log's lines begin with a date, which the quick guess takes for a
    // number; the editor draws them in the text colour, and so must the picture.
    const QString log = QStringLiteral("2026-12-18 10:00:01 INFO \"started\" Worker=1\n").repeated(40);
    const QString code = QStringLiteral("int main(void)\n{\n    if (x) return 1;\n    // note\n}\n").repeated(8);
    const auto picture = [&](const QString& name, const QString& text) {
        auto document = std::make_shared<Document>();
        document->setContent(text);
        document->untitledName = name;
        tabs->addTab(document, false, false);
        editor->switchToDocument(document);
        EditorFeatures::of<EditorMinimapFeature>(*editor).refresh();
        return EditorFeatures::of<EditorMinimapFeature>(*editor).view()->image();
    };
    const MinimapRenderer::Palette colours =
        MinimapRenderer::Palette::fromTheme(EditorViewController::resolvedEditorTheme().colors);
    const auto strokeColours = [&](const QImage& image) {
        QSet<QRgb> found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != colours.background)
                    found.insert(image.pixel(x, y));
        return found;
    };
    EXPECT_EQ(strokeColours(picture(QStringLiteral("server.log"), log)), QSet<QRgb>{colours.plain});
    const QSet<QRgb> coloured = strokeColours(picture(QStringLiteral("main.c"), code));
    EXPECT_TRUE(coloured.contains(colours.keyword));
    EXPECT_TRUE(coloured.contains(colours.comment));
    // With highlighting off the editor colours no text, nor does the picture.
    Platform::UserDefaults::standard().setBool(QStringLiteral("HighlightingEnabled"), false);
    EXPECT_EQ(strokeColours(picture(QStringLiteral("other.c"), code)), QSet<QRgb>{colours.plain});
}

namespace {

// A C text of `functions` functions whose bodies differ in depth and length,
// so that neighbouring rows of its picture differ.
QString generatedC(int functions)
{
    QString text;
    for (int f = 0; f < functions; ++f) {
        text += QStringLiteral("int function_%1(int a, int b)\n{\n").arg(f);
        for (int depth = 1; depth <= 1 + f % 4; ++depth)
            text += QString(4 * depth, u' ') + QStringLiteral("if (a > %1) {\n").arg(depth);
        text += QString(4 * (2 + f % 4), u' ') + QStringLiteral("a = b * %1 + a;\n").arg(f);
        for (int depth = 1 + f % 4; depth >= 1; --depth)
            text += QString(4 * depth, u' ') + QStringLiteral("}\n");
        text += QStringLiteral("    return a;\n}\n\n");
    }
    return text;
}

} // namespace

// As the window shows it: the text is opened before the window has its final
// size, then the window is laid out again. The picture must be drawn for the
// size it is shown at, not stretched from the size it first had.
TEST_F(MinimapTest, ALongTextsPictureFollowsTheSizeTheWindowShowsItAt)
{
    const QString text = generatedC(30000);
    ASSERT_GT(text.size(), MinimapRenderer::lineRendererLimit);
    openTabs({text});
    MinimapImageView& minimap = *EditorFeatures::of<EditorMinimapFeature>(*editor).view();
    waitFor([&] { return !minimap.image().isNull(); });
    ASSERT_FALSE(minimap.image().isNull());

    for (const int height : {300, 900}) {
        window->resize(1000, height);
        editor->view()->setGeometry(0, 0, 1000, height);
        editor->relayout();
        waitFor([&] { return minimap.image().size() == minimap.size(); });
        ASSERT_EQ(minimap.image().size(), minimap.size()) << height;
        // "0.txt" has no colours in the editor: none in its picture.
        const MinimapRenderer::Palette colours =
            MinimapRenderer::Palette::fromTheme(EditorViewController::resolvedEditorTheme().colors).uncoloured();
        const std::optional<QImage> expected =
            MinimapRenderer::render(view().textStorage()->snapshot(), colours, QSizeF(minimap.size()));
        ASSERT_TRUE(expected);
        EXPECT_EQ(firstDifference(minimap.image(), *expected), QString()) << height;
        // Neighbouring rows differ as the functions they stand for do: a
        // stretched picture repeats each row in bands.
        int sameAsAbove = 0;
        for (int y = 1; y < minimap.image().height(); ++y)
            sameAsAbove += std::memcmp(minimap.image().constScanLine(y), minimap.image().constScanLine(y - 1),
                                       size_t(minimap.image().bytesPerLine())) == 0;
        EXPECT_LT(sameAsAbove, minimap.image().height() / 4) << height;
    }
}
