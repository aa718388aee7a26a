/*
 * Checks that two ways of cutting a laid-out row into coloured glyph runs draw the same thing.
 * Each case's text is laid out once, then cut under twelve seeded sets of colour spans, row by
 * row, by cutRow and by cutRowBySpans. Both results are flattened to a plain list of glyphs before
 * they are compared, so the runs may be split differently as long as the drawing agrees. The seeds
 * are fixed, which makes a failure repeatable from the seed and row it prints.
 */
#include <Platform/Text/GlyphRunCutter.h>

#include <gtest/gtest.h>

#include <QFont>
#include <QRandomGenerator>
#include <QTextLayout>

#include <tuple>
#include <vector>

using Platform::GlyphRunCutter;
using Row = Platform::LayoutManager::ShapedRuns::Row;

namespace {

// The name becomes part of the test's name, so it must be unique among the cases and made of
// letters, digits or underscores. With slicedWhole false, the test only compares the drawing and
// doesn't check which path cutRow took.
struct CutCase {
    const char* name;
    QString text;
    const char* family;
    qreal wrapWidth; // 0: one row
    bool slicedWhole; // plain text: the row's glyphs are asked for once and sliced
};

// Every glyph drawn, in order: its index, where, in which colour.
using Drawn = std::vector<std::tuple<quint32, QPointF, QColor>>;

// Run boundaries are dropped here on purpose: one run of two blue glyphs and two blue runs of one
// glyph each give the same list. Order still counts.
Drawn drawn(const Row& row)
{
    Drawn glyphs;
    for (const auto& run : row.runs) {
        const QList<quint32> indexes = run.glyphs.glyphIndexes();
        const QList<QPointF> positions = run.glyphs.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            glyphs.emplace_back(indexes.at(i), positions.at(i), run.colour);
    }
    return glyphs;
}

std::unique_ptr<QTextLayout> laidOut(const CutCase& c)
{
    auto layout = std::make_unique<QTextLayout>(c.text);
    QFont font{QString::fromLatin1(c.family)};
    font.setPixelSize(13);
    layout->setFont(font);
    QTextOption option;
    option.setWrapMode(c.wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(4 * 8);
    layout->setTextOption(option);
    layout->beginLayout();
    // createLine hands back an invalid line once the text is used up, which is the only way out of
    // this loop. Without wrapping, the huge width keeps the text in one row.
    for (int rows = 0;; ++rows) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(c.wrapWidth > 0 ? c.wrapWidth : 1.0e7);
        line.setPosition(QPointF(0, rows * 16));
    }
    layout->endLayout();
    return layout;
}

// Colour changes at random places, some one column apart, some none at all.
GlyphRunCutter::Spans randomSpans(qsizetype length, quint32 seed)
{
    // A span is its exclusive end and a colour, starting where the one before ended. Seeds
    // divisible by 3 give spans of 1 to 40 columns, the others 1 to 6. The added 1 makes every
    // span advance, so the loop ends, and the clamp makes the last span stop exactly at the text's
    // length.
    QRandomGenerator random(seed);
    const QColor colours[] = {QColor(), Qt::blue, Qt::darkRed, Qt::darkGreen, Qt::magenta};
    GlyphRunCutter::Spans spans;
    for (qsizetype end = 0; end < length;) {
        end = std::min(length, end + 1 + qsizetype(random.bounded(seed % 3 == 0 ? 40 : 6)));
        spans.emplace_back(end, colours[random.bounded(5)]);
    }
    return spans;
}

class GlyphRunCut : public testing::TestWithParam<CutCase> {};

} // namespace

// Slicing a row's glyphs draws exactly what asking the layout for each
// colour's glyphs draws: the same glyphs, at the same places, in the same colours.
TEST_P(GlyphRunCut, DrawsWhatTheLayoutGivesForEachColour)
{
    const CutCase& c = GetParam();
    const auto layout = laidOut(c);
    ASSERT_GT(layout->lineCount(), 0);
    if (c.wrapWidth > 0)
        ASSERT_GT(layout->lineCount(), 2) << "the case should wrap";
    for (quint32 seed = 1; seed <= 12; ++seed) {
        const GlyphRunCutter::Spans spans = randomSpans(c.text.size(), seed);
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            // Separate rows, so nothing one cut stores can reach the other.
            Row sliced, asked;
            GlyphRunCutter::cutRow(line, c.text, spans, sliced);
            GlyphRunCutter::cutRowBySpans(line, spans, asked);
            EXPECT_EQ(drawn(sliced), drawn(asked)) << "seed " << seed << ", row " << index;
            if (c.slicedWhole)
                EXPECT_FALSE(sliced.whole.empty()) << "row " << index << " was not sliced";
            for (const auto& run : sliced.runs)
                EXPECT_TRUE(run.bounds.isValid());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GlyphRunCut,
    testing::Values(
        CutCase{"JsonOneRow", QStringLiteral("{\"id\":1,\"name\":\"item 1\",\"tags\":[\"a\",\"b\"],\"ok\":true,\"v\":1.5}"),
                "DejaVu Sans Mono", 0, true},
        // Rows that end in the spaces they wrapped at, which make no glyph.
        CutCase{"JsonWrappedAtSpaces",
                QStringLiteral("{\"id\": 1, \"name\": \"item 1\", \"tags\": [\"a\", \"b\"], \"ok\": true}, ").repeated(8),
                "DejaVu Sans Mono", 180, true},
        CutCase{"TabsAndTrailingSpaces", QStringLiteral("\tint x = 1;\t\t// note   \treturn x;  "), "DejaVu Sans Mono", 0,
                true},
        CutCase{"LatinAccents", QStringLiteral("café naïve façade Ærøskøbing ĳ ſ ǅ "), "DejaVu Sans Mono", 0, true},
        // Ligatures in a proportional font: fewer glyphs than characters.
        CutCase{"ProportionalLigatures", QStringLiteral("office affinity fluff ffi fl "), "DejaVu Sans", 0, false},
        CutCase{"CombiningMarks", QStringLiteral("e\u0301 a\u0308o\u0323 plain e\u0301"), "DejaVu Sans Mono", 0, false},
        CutCase{"RightToLeft", QStringLiteral("name \u05E9\u05DC\u05D5\u05DD value \u0645\u0631\u062D\u0628\u0627 end"),
                "DejaVu Sans", 0, false},
        CutCase{"WideAndSurrogates", QStringLiteral("漢字 mixed 😀 text 𝒜 end"), "DejaVu Sans Mono", 0, false},
        CutCase{"ControlsAndSoftHyphen", QStringLiteral("a\u00ADb c\u0001d \u007F e"), "DejaVu Sans Mono", 0, false}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });
