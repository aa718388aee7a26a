#include <Platform/Text/LayoutManager.h>
#include <Platform/Text/TextPainter.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QImage>
#include <QPainter>

using Platform::LayoutManager;
using Platform::Overlay;
using Platform::OverlayStyle;
using Platform::TextRange;
using Platform::TextStorage;
using Platform::UnderlineStyle;

namespace {

struct OverlayEditCase {
    const char* name;
    TextRange edit;
    int insertedLength;
    std::vector<TextRange> expected; // of the overlay [10, 15)
};

class OverlayAcrossEdits : public testing::TestWithParam<OverlayEditCase> {};

QString filler(int length)
{
    return QString(length, u'x');
}

} // namespace

TEST_P(OverlayAcrossEdits, ShiftsClipsOrWidens)
{
    const OverlayEditCase& c = GetParam();
    auto storage = std::make_shared<TextStorage>(QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"));
    LayoutManager layout(storage);
    OverlayStyle style;
    style.foreground = Qt::red;
    layout.addOverlay(1, TextRange{10, 5}, style);
    // A second layer, untouched by anything in the first.
    layout.addOverlay(2, TextRange{30, 2}, OverlayStyle{{}, Qt::yellow, UnderlineStyle::None, {}});

    auto forward = [&](const Platform::TextChange& change) { layout.textDidChange(change); };
    QObject::connect(storage.get(), &TextStorage::textChanged, forward);
    ASSERT_TRUE(storage->replace(c.edit, filler(c.insertedLength)).has_value());

    std::vector<TextRange> ranges;
    for (const Overlay& overlay : layout.overlays(1)) {
        ranges.push_back(overlay.range);
        EXPECT_EQ(overlay.style, style);
    }
    EXPECT_EQ(ranges, c.expected);
    EXPECT_EQ(storage->text().size(), 36 + c.insertedLength - c.edit.length);
    const auto second = layout.overlays(2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.front().range, (TextRange{30 + c.insertedLength - c.edit.length, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, OverlayAcrossEdits,
    testing::Values(
        OverlayEditCase{"insert_before", {5, 0}, 3, {{13, 5}}},
        OverlayEditCase{"insert_at_start", {10, 0}, 3, {{13, 5}}},
        OverlayEditCase{"insert_inside", {12, 0}, 3, {{10, 8}}},
        OverlayEditCase{"insert_at_end", {15, 0}, 3, {{10, 5}}},
        OverlayEditCase{"insert_after", {20, 0}, 3, {{10, 5}}},
        OverlayEditCase{"delete_before", {2, 3}, 0, {{7, 5}}},
        OverlayEditCase{"delete_over_start", {8, 4}, 0, {{8, 3}}},
        OverlayEditCase{"delete_inside", {11, 2}, 0, {{10, 3}}},
        OverlayEditCase{"delete_over_end", {13, 4}, 0, {{10, 3}}},
        OverlayEditCase{"delete_all_of_it", {5, 15}, 0, {}},
        OverlayEditCase{"replace_inside", {11, 2}, 4, {{10, 7}}},
        OverlayEditCase{"replace_over_start", {8, 4}, 1, {{9, 3}}}),
    [](const testing::TestParamInfo<OverlayEditCase>& info) { return std::string(info.param.name); });

TEST(LayoutManager, OverlaysOfOneLayerNeverOverlap)
{
    auto storage = std::make_shared<TextStorage>(filler(40));
    LayoutManager layout(storage);
    const OverlayStyle red{Qt::red, {}, UnderlineStyle::None, {}};
    const OverlayStyle blue{Qt::blue, {}, UnderlineStyle::None, {}};
    layout.addOverlay(0, TextRange{0, 20}, red);
    layout.addOverlay(0, TextRange{5, 5}, blue);
    layout.removeOverlays(0, TextRange{15, 10});

    const std::vector<Overlay> expected{{{0, 5}, red}, {{5, 5}, blue}, {{10, 5}, red}};
    EXPECT_EQ(layout.overlays(0), expected);
    EXPECT_EQ(layout.overlaysInRange(0, TextRange{6, 6}).size(), 2u);
    layout.clearOverlays(0);
    EXPECT_TRUE(layout.overlays(0).empty());
}

TEST(LayoutManager, UnwrappedLinesAreOneRowEachWithoutLayingThemOut)
{
    QString text;
    for (int line = 0; line < 200000; ++line)
        text += QStringLiteral("int value%1 = %1;\n").arg(line);
    auto storage = std::make_shared<TextStorage>(text);
    LayoutManager layout(storage);
    const qreal row = layout.rowHeight();

    EXPECT_EQ(layout.lineCount(), 200001);
    EXPECT_DOUBLE_EQ(layout.documentHeight(), 200001 * row);
    EXPECT_DOUBLE_EQ(layout.yForLine(150000), 150000 * row);
    EXPECT_EQ(layout.lineForY(150000 * row + row / 2), 150000);
    EXPECT_EQ(layout.lineForY(-50), 0);
    EXPECT_EQ(layout.lineForY(1e12), 200000);

    // Drawing a screenful lays out that screenful only.
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QRectF screen(0, 150000 * row, 800, 600);
    Platform::TextPainter::draw(layout, painter, QPointF(0, -screen.top()), screen, {Qt::black, Qt::cyan, {}});
    EXPECT_GT(layout.cachedLayoutCountForTesting(), 0);
    EXPECT_LT(layout.cachedLayoutCountForTesting(), 100);
    EXPECT_TRUE(layout.isLaidOut(150010));
    EXPECT_FALSE(layout.isLaidOut(1000));
}

TEST(LayoutManager, WrappedLinesGetExactHeightsWhenLaidOut)
{
    // Line 1 is long enough to wrap at 200 pixels; the others are short.
    auto storage = std::make_shared<TextStorage>(QStringLiteral("short\n") + QStringLiteral("word ").repeated(60)
                                                  + QStringLiteral("\nshort"));
    LayoutManager layout(storage);
    layout.setWrapWidth(200);
    const qreal row = layout.rowHeight();

    layout.ensureLayoutForRect(QRectF(0, 0, 200, 10000));
    const QTextLayout* wrapped = layout.layoutForLine(1);
    ASSERT_GT(wrapped->lineCount(), 1);
    EXPECT_DOUBLE_EQ(layout.heightOfLine(1), wrapped->lineCount() * row);
    EXPECT_DOUBLE_EQ(layout.yForLine(2), (1 + wrapped->lineCount()) * row);
    EXPECT_DOUBLE_EQ(layout.documentHeight(), (2 + wrapped->lineCount()) * row);
    for (int i = 0; i < wrapped->lineCount(); ++i)
        EXPECT_LE(wrapped->lineAt(i).naturalTextWidth(), 200.5);

    // The row of an offset in the middle of the wrapped line is below its first row.
    const qsizetype middle = storage->lineStart(1) + 150;
    EXPECT_GT(layout.caretRect(middle).top(), layout.yForLine(1));
    EXPECT_EQ(layout.characterIndexForPoint(layout.caretRect(middle).center()), middle);

    // Without wrapping the same line is one row.
    layout.setWrapWidth(0);
    layout.ensureLayoutForRect(QRectF(0, 0, 200, 10000));
    EXPECT_DOUBLE_EQ(layout.documentHeight(), 3 * row);
}

TEST(LayoutManager, NewWrapWidthOrFontEstimatesEveryLineAsAFreshReadOfTheTextDoes)
{
    // Lines of many lengths, edited after the layout was made, so that the
    // lengths the estimates start from are those the edits left.
    QString text;
    for (int line = 0; line < 300; ++line)
        text += QString(line * 7 % 400, QChar(u'a' + line % 26)) + u'\n';
    auto storage = std::make_shared<TextStorage>(text);
    LayoutManager layout(storage);
    QObject::connect(storage.get(), &TextStorage::textChanged,
                     [&](const Platform::TextChange& change) { layout.textDidChange(change); });
    ASSERT_TRUE(storage->replace(TextRange{storage->lineStart(10), 0}, QString(900, u'x') + u'\n'));
    ASSERT_TRUE(storage->replace(TextRange{storage->lineStart(200), storage->lineStart(203) - storage->lineStart(200)},
                                 QStringLiteral("joined")));

    QFont larger = layout.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    const std::vector<std::function<void(LayoutManager&)>> changes = {
        [](LayoutManager& l) { l.setWrapWidth(150); },
        [](LayoutManager& l) { l.setWrapWidth(333); },
        [&](LayoutManager& l) { l.setFont(larger); },
        [](LayoutManager& l) { l.setWrapWidth(0); },
    };
    LayoutManager fresh(std::make_shared<TextStorage>());
    for (std::size_t step = 0; step < changes.size(); ++step) {
        SCOPED_TRACE(step);
        changes[step](layout);
        changes[step](fresh);
        fresh.setTextStorage(storage);  // reads every line's length from the text
        ASSERT_DOUBLE_EQ(layout.documentHeight(), fresh.documentHeight());
        for (qsizetype line = 0; line < storage->lineCount(); line += 7)
            ASSERT_DOUBLE_EQ(layout.yForLine(line), fresh.yForLine(line)) << line;
    }
}

TEST(LayoutManager, EditsMoveLaterLinesAndTheirLayouts)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("a\nb\nc\nd"));
    LayoutManager layout(storage);
    QObject::connect(storage.get(), &TextStorage::textChanged,
                     [&](const Platform::TextChange& change) { layout.textDidChange(change); });
    layout.ensureLayoutForLines(0, 3);
    const qreal row = layout.rowHeight();

    ASSERT_TRUE(storage->replace(TextRange{2, 0}, QStringLiteral("x\ny\n")).has_value());
    EXPECT_EQ(layout.lineCount(), 6);
    EXPECT_DOUBLE_EQ(layout.documentHeight(), 6 * row);
    // "d" moved from line 3 to line 5; its kept layout moved with it.
    EXPECT_TRUE(layout.isLaidOut(5));
    EXPECT_EQ(layout.layoutForLine(5)->text(), QStringLiteral("d"));
    EXPECT_EQ(layout.layoutForLine(1)->text(), QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(layout.caretRect(storage->length()).top(), 5 * row);

    ASSERT_TRUE(storage->replace(TextRange{0, 6}, QString()).has_value());
    EXPECT_EQ(storage->text(), QStringLiteral("b\nc\nd"));
    EXPECT_EQ(layout.lineCount(), 3);
    EXPECT_EQ(layout.layoutForLine(2)->text(), QStringLiteral("d"));
}

TEST(LayoutManager, DisplayTextKeepsOffsetsAndPreeditShiftsOnlyItsLine)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("a b\ncd"));
    LayoutManager layout(storage);
    layout.setDisplayTextProvider([](qsizetype, QString& text) { text.replace(u' ', QChar(0x00B7)); });
    EXPECT_EQ(layout.layoutForLine(0)->text(), QStringLiteral("a·b"));
    // A substitution that changes the length is ignored.
    layout.setDisplayTextProvider([](qsizetype, QString& text) { text += u'!'; });
    EXPECT_EQ(layout.layoutForLine(0)->text(), QStringLiteral("a b"));
    layout.setDisplayTextProvider({});

    const qreal bBefore = layout.caretRect(2).x();
    const qreal dBefore = layout.caretRect(6).x();
    layout.setPreedit(1, QStringLiteral("中文"), {});
    EXPECT_GT(layout.caretRect(2).x(), bBefore);        // after the preedit in its line
    EXPECT_DOUBLE_EQ(layout.caretRect(6).x(), dBefore); // another line
    EXPECT_GT(layout.preeditCaretRect(2).x(), layout.preeditCaretRect(0).x());
    layout.clearPreedit();
    EXPECT_DOUBLE_EQ(layout.caretRect(2).x(), bBefore);
}

TEST(LayoutManager, CursorPositionsStepOverWholeCharacters)
{
    // An emoji is a surrogate pair; e + combining acute is one character.
    auto storage = std::make_shared<TextStorage>(QStringLiteral("a😀e\u0301\nb"));
    LayoutManager layout(storage);
    EXPECT_EQ(layout.nextCursorPosition(1), 3);
    EXPECT_EQ(layout.nextCursorPosition(3), 5);
    EXPECT_EQ(layout.nextCursorPosition(5), 6); // over the LF
    EXPECT_EQ(layout.previousCursorPosition(6), 5);
    EXPECT_EQ(layout.previousCursorPosition(5), 3);
    EXPECT_EQ(layout.previousCursorPosition(3), 1);
}

namespace {

// A minified-looking line far longer than what one layout holds.
QString longLine(qsizetype length)
{
    QString text;
    const QString piece = QStringLiteral("var a=1;b(c,d);");
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

} // namespace

// Without wrapping only a window of a long line is laid out; positions far
// along it still round-trip, also across the window's edges.
TEST(LongLineLayout, UnwrappedLineIsLaidOutOnlyAroundWhatIsAsked)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("first\n") + longLine(1'000'000) + QStringLiteral("\nlast"));
    LayoutManager layout(storage);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    layout.setFont(font);
    const qsizetype lineStart = storage->lineStart(1);

    for (const qsizetype column : {qsizetype(0), qsizetype(1023), qsizetype(2047), qsizetype(2048), qsizetype(2049),
                                   qsizetype(500'000), qsizetype(999'999), qsizetype(1'000'000)}) {
        const QRectF caret = layout.caretRect(lineStart + column);
        EXPECT_EQ(layout.characterIndexForPoint(caret.center() + QPointF(0.5, 0)), lineStart + column) << column;
        EXPECT_LE(layout.layoutForLine(1)->text().size(), 4096) << column;
    }
    // Far along, x grows with the column as in a monospaced layout.
    EXPECT_NEAR(layout.caretRect(lineStart + 500'000).x(), 2 * layout.caretRect(lineStart + 250'000).x(), 2);
    // Moving down from deep in the long line lands on the short line below, and back.
    const qsizetype deep = lineStart + 600'000;
    EXPECT_EQ(layout.offsetInRow(deep, 1, layout.xForOffset(deep)), storage->length());
    EXPECT_EQ(layout.offsetInRow(storage->lineStart(2), -1, layout.xForOffset(deep)), deep);
    // Painting the visible part of the far end works from the window placed there.
    const QRectF shown(layout.caretRect(lineStart + 900'000).x(), 0, 600, 60);
    QImage image(600, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    Platform::TextPainter::draw(layout, painter, -shown.topLeft(), shown, {Qt::black, Qt::blue, {TextRange{lineStart + 899'990, 20}}});
    painter.end();
    // The selection's background and the text's glyphs both show there.
    int blue = 0;
    int dark = 0;
    for (int x = 0; x < 600; ++x) {
        const QColor pixel = image.pixelColor(x, int(layout.rowHeight() * 1.5));
        blue += pixel == QColor(Qt::blue);
        dark += pixel.lightness() < 100 && pixel != QColor(Qt::blue);
    }
    EXPECT_GT(blue, 20);
    EXPECT_GT(dark, 20);

    // Typing far along keeps the window in step with the text.
    storage->addLayoutObserver([&layout](const Platform::TextChange& change) { layout.textDidChange(change); });
    storage->replace(TextRange{lineStart + 500'000, 0}, QStringLiteral("typed"));
    EXPECT_EQ(layout.characterIndexForPoint(layout.caretRect(lineStart + 500'003).center() + QPointF(0.5, 0)),
              lineStart + 500'003);
    EXPECT_EQ(layout.layoutForLine(1)->text(),
              storage->substring(TextRange{lineStart + 500'003 - 1024, 2048}));
}

// What a view shows of a one-line file is a few screens of it, wrapped or
// not, wherever it is scrolled to: the colour passes ask for no more.
TEST(LongLineLayout, ShownRangeOfALongLineIsWhatCrossesTheRect)
{
    auto storage = std::make_shared<TextStorage>(longLine(2'000'000));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    struct Case {
        const char* name;
        qreal wrapWidth;
        qsizetype around; // a column near the rect's top left
    };
    const Case cases[] = {{"unwrapped at the start", 0, 0},
                          {"unwrapped far along", 0, 1'200'000},
                          {"wrapped at the top", 800, 0},
                          {"wrapped far down", 800, 1'500'000}};
    for (const Case& c : cases) {
        LayoutManager layout(storage);
        layout.setFont(font);
        layout.setWrapWidth(c.wrapWidth);
        const QRectF caret = layout.caretRect(c.around);
        const QRectF rect(c.wrapWidth > 0 ? 0 : caret.x(), c.wrapWidth > 0 ? caret.y() : 0, 800, 600);
        layout.ensureLayoutForRect(rect);
        const TextRange shown = layout.shownCharacterRange(rect);
        EXPECT_LE(shown.location, c.around) << c.name;
        EXPECT_GT(shown.end(), c.around + 100) << c.name;
        EXPECT_LE(shown.length, 20'000) << c.name;
        EXPECT_EQ(layout.characterRangeForRect(rect), (TextRange{0, storage->length()})) << c.name;
    }
}

// With wrapping a long line is laid out in chunks; rows, hit-testing, caret
// movement and selection rectangles are continuous across a chunk's edge.
TEST(LongLineLayout, WrappedLineIsContinuousAcrossChunkEdges)
{
    auto storage = std::make_shared<TextStorage>(longLine(60'000));
    LayoutManager layout(storage);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    layout.setFont(font);
    layout.setWrapWidth(300);
    layout.ensureLayoutForRect(QRectF(0, 0, 300, 200));
    EXPECT_LE(layout.layoutForLine(0)->text().size(), 4096 + 1);

    for (const qsizetype offset : {qsizetype(4094), qsizetype(4095), qsizetype(4096), qsizetype(4097)}) {
        const QRectF caret = layout.caretRect(offset);
        EXPECT_EQ(layout.characterIndexForPoint(caret.center() + QPointF(0.5, 0)), offset) << offset;
    }
    // Down arrow row by row through the edge: offsets grow, rows advance by one.
    qsizetype offset = 3800;
    const qreal x = layout.xForOffset(offset);
    for (int step = 0; step < 12; ++step) {
        const qsizetype next = layout.offsetInRow(offset, 1, x);
        ASSERT_GT(next, offset);
        EXPECT_NEAR(layout.caretRect(next).top(), layout.caretRect(offset).top() + layout.rowHeight(), 0.5) << next;
        offset = next;
    }
    EXPECT_GT(offset, 4096);
    // A selection over the edge leaves no gap between the chunks' rows.
    QList<QRectF> rects = layout.rectsForRange(TextRange{4000, 200});
    ASSERT_GE(rects.size(), 2);
    for (qsizetype i = 1; i < rects.size(); ++i)
        EXPECT_NEAR(rects[i].top(), rects[i - 1].bottom(), 0.5);

    // Typing and deleting next to the edge keeps every part in step with the text.
    storage->addLayoutObserver([&layout](const Platform::TextChange& change) { layout.textDidChange(change); });
    storage->replace(TextRange{4090, 0}, QStringLiteral("typed"));
    storage->replace(TextRange{4099, 3}, QString());
    storage->replace(TextRange{30'000, 0}, QStringLiteral("far"));
    const QRectF around = layout.caretRect(4096).adjusted(-300, -40, 300, 40);
    for (const LayoutManager::LinePart& part : layout.linePartsInRect(0, around))
        EXPECT_EQ(part.layout->text(), storage->substring(TextRange{part.startColumn, part.length}));
    for (const qsizetype offset : {qsizetype(4094), qsizetype(4096), qsizetype(4100), qsizetype(30'002)}) {
        const QRectF caret = layout.caretRect(offset);
        EXPECT_EQ(layout.characterIndexForPoint(caret.center() + QPointF(0.5, 0)), offset) << offset;
    }
}
