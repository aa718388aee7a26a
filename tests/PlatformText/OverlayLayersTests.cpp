#include <Platform/Text/OverlayLayers.h>

#include <gtest/gtest.h>

#include <QColor>

#include <functional>
#include <random>

using Platform::Overlay;
using Platform::OverlayLayers;
using Platform::OverlayStyle;
using Platform::TextChange;
using Platform::TextRange;

namespace {

OverlayStyle styleNumber(int n)
{
    OverlayStyle style;
    style.foreground = QColor::fromRgb(QRgb(0xff000000u | unsigned(n)));
    return style;
}

// What adding runs one at a time must give: every unit shows the last run laid
// over it, and each stretch of one run's units is one run.
std::vector<Overlay> paintedOneByOne(qsizetype length, const std::vector<Overlay>& runs)
{
    std::vector<int> owner(std::size_t(length), -1);
    for (int i = 0; i < int(runs.size()); ++i) {
        for (qsizetype u = runs[i].range.location; u < runs[i].range.end(); ++u)
            owner[std::size_t(u)] = i;
    }
    std::vector<Overlay> out;
    for (qsizetype u = 0; u < length;) {
        qsizetype end = u;
        while (end < length && owner[std::size_t(end)] == owner[std::size_t(u)])
            ++end;
        if (owner[std::size_t(u)] >= 0)
            out.push_back({TextRange::fromBounds(u, end), runs[std::size_t(owner[std::size_t(u)])].style});
        u = end;
    }
    return out;
}

std::vector<Overlay> randomRuns(std::mt19937& random, int count, qsizetype length, qsizetype longest)
{
    std::vector<Overlay> runs;
    for (int i = 0; i < count; ++i) {
        const qsizetype start = std::uniform_int_distribution<qsizetype>(0, length - 1)(random);
        const qsizetype size = std::uniform_int_distribution<qsizetype>(1, longest)(random);
        runs.push_back({TextRange::fromBounds(start, std::min(length, start + size)), styleNumber(i)});
    }
    return runs;
}

// Tokens as a parser gives them: a span, then the spans nested inside it.
std::vector<Overlay> nestedTokens(int count)
{
    std::vector<Overlay> runs;
    for (int i = 0; int(runs.size()) < count; ++i) {
        runs.push_back({TextRange{qsizetype(i) * 20, 15}, styleNumber(1)});
        runs.push_back({TextRange{qsizetype(i) * 20 + 2, 4}, styleNumber(2)});
        runs.push_back({TextRange{qsizetype(i) * 20 + 8, 3}, styleNumber(3)});
    }
    return runs;
}

} // namespace

TEST(OverlayLayers, APassWrittenAtOnceEqualsAddingItsRunsOneByOne)
{
    std::mt19937 random(42);
    struct Case {
        const char* name;
        int count;
        qsizetype length;
        qsizetype longest;
    };
    // Sparse, dense and heavily overlapping passes, several blocks long.
    const Case cases[] = {{"sparse", 300, 20'000, 8}, {"dense", 2'000, 3'000, 12}, {"long runs", 800, 5'000, 900}};
    for (const Case& c : cases) {
        const std::vector<Overlay> runs = randomRuns(random, c.count, c.length, c.longest);
        OverlayLayers batch;
        batch.replace(0, TextRange::none(), runs);
        OverlayLayers single;
        for (const Overlay& run : runs)
            single.add(0, run.range, run.style);
        const std::vector<Overlay> expected = paintedOneByOne(c.length, runs);
        EXPECT_EQ(batch.runs(0), expected) << c.name;
        EXPECT_EQ(single.runs(0), expected) << c.name;
    }
}

TEST(OverlayLayers, ReplacingAWindowKeepsWhatLiesOutsideIt)
{
    std::mt19937 random(7);
    const std::vector<Overlay> before = randomRuns(random, 3'000, 30'000, 10);
    OverlayLayers layers;
    layers.replace(0, TextRange::none(), before);
    layers.add(1, TextRange{0, 5}, styleNumber(9));

    const TextRange window{10'000, 5'000};
    std::vector<Overlay> pass = randomRuns(random, 400, 5'000, 30);
    for (Overlay& run : pass)
        run.range.location += window.location;
    // A run reaching past the window still wins over what lies there.
    pass.push_back({TextRange{14'990, 40}, styleNumber(5'000)});
    layers.replace(0, window, pass);

    std::vector<Overlay> expectedInput = before;
    expectedInput.push_back({window, OverlayStyle{}});
    for (const Overlay& run : pass)
        expectedInput.push_back(run);
    std::vector<Overlay> expected = paintedOneByOne(30'000, expectedInput);
    std::erase_if(expected, [](const Overlay& o) { return o.style == OverlayStyle{}; });
    EXPECT_EQ(layers.runs(0), expected);
    EXPECT_EQ(layers.runs(1).size(), 1u);

    layers.replace(0, TextRange{0, 30'000}, {});
    EXPECT_TRUE(layers.runs(0).empty());
    layers.replace(1, TextRange::none(), {});
    EXPECT_TRUE(layers.isEmpty());
}

TEST(OverlayLayers, EditsMoveRunsAcrossManyBlocks)
{
    // Runs of 3 units every 5: run i covers [5i, 5i + 3).
    constexpr int count = 5'000;
    std::vector<Overlay> runs;
    for (int i = 0; i < count; ++i)
        runs.push_back({TextRange{qsizetype(i) * 5, 3}, styleNumber(i % 7)});
    // What one edit does to one run, as the layout tests spell it out.
    const auto movedRun = [](TextRange run, const TextChange& c) -> std::vector<TextRange> {
        const qsizetype a = c.location, b = c.location + c.removedLength;
        if (run.end() <= a)
            return {run};
        if (run.location >= b)
            return {TextRange{run.location + c.delta(), run.length}};
        if (run.location < a && run.end() > b)
            return {TextRange::fromBounds(run.location, run.end() + c.delta())};
        std::vector<TextRange> parts;
        if (run.location < a)
            parts.push_back(TextRange::fromBounds(run.location, a));
        if (run.end() > b)
            parts.push_back(TextRange::fromBounds(a + c.insertedLength, run.end() + c.delta()));
        return parts;
    };
    struct Case {
        const char* name;
        TextChange change;
    };
    const Case cases[] = {
        {"insert inside a run mid-file", {12'501, 0, 7}},
        {"insert at a run's start", {12'500, 0, 2}},
        {"insert at a run's end", {12'503, 0, 2}},
        {"insert at the very start", {0, 0, 4}},
        {"delete across several blocks", {3'001, 6'000, 0}},
        {"replace from inside one run to inside another", {7'001, 4'003, 9}},
        {"delete the tail", {20'000, 5'000, 0}},
        {"delete everything", {0, 25'000, 0}},
    };
    for (const Case& c : cases) {
        OverlayLayers layers;
        layers.replace(0, TextRange::none(), runs);
        layers.textDidChange(c.change);
        // A second edit on the moved blocks, so that offsets compose.
        const TextChange second{100, 0, 1};
        layers.textDidChange(second);
        std::vector<Overlay> expected;
        for (const Overlay& run : runs) {
            for (TextRange moved : movedRun(run.range, c.change)) {
                for (TextRange again : movedRun(moved, second))
                    expected.push_back({again, run.style});
            }
        }
        EXPECT_EQ(layers.runs(0), expected) << c.name;
        EXPECT_EQ(layers.isEmpty(), expected.empty()) << c.name;

        // Reading a range finds the same runs as filtering all of them.
        const TextRange range{9'997, 1'013};
        std::vector<Overlay> seen;
        layers.forEachIn(range, [&](int, const Overlay& o) { seen.push_back(o); });
        std::vector<Overlay> filtered;
        for (const Overlay& o : expected) {
            if (o.range.intersects(range))
                filtered.push_back(o);
        }
        EXPECT_EQ(seen, filtered) << c.name;
        EXPECT_EQ(layers.inRange(0, range), filtered) << c.name;
    }
}

// Writing a colour pass of N runs rewrites O(N) runs, however they nest, and a
// keystroke or one more run in a big layer rewrites a block or two, not the
// layer: the measure of work that decides whether typing stays quick in a file
// with tens of thousands of coloured tokens.
TEST(OverlayLayers, WorkGrowsWithTheRunsWrittenNotWithTheLayer)
{
    constexpr int count = 120'000;
    OverlayLayers layers;
    layers.replace(0, TextRange::none(), nestedTokens(count));
    const qsizetype written = layers.runsRewrittenForTesting();
    const qsizetype stored = qsizetype(layers.runs(0).size());
    EXPECT_GT(stored, count);
    EXPECT_LE(written, 2 * stored);

    // A block or two read and written back.
    const qsizetype limit = 6 * OverlayLayers::blockSize;
    const TextRange window{600'000, 4'000};
    const qsizetype inWindow = qsizetype(layers.inRange(0, window).size());
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"type a character mid-file", [&] { layers.textDidChange({400'003, 0, 1}); }},
        {"delete a character mid-file", [&] { layers.textDidChange({400'003, 1, 0}); }},
        {"type at the start", [&] { layers.textDidChange({0, 0, 1}); }},
        {"add one run", [&] { layers.add(0, TextRange{200'001, 3}, styleNumber(4)); }},
        {"remove one run", [&] { layers.remove(0, TextRange{200'001, 3}); }},
        {"replace a visible window", [&] {
             layers.replace(0, window, {{TextRange{600'010, 5}, styleNumber(5)}});
         }},
    };
    for (const Step& step : steps) {
        const qsizetype before = layers.runsRewrittenForTesting();
        step.run();
        const qsizetype work = layers.runsRewrittenForTesting() - before;
        if (std::string(step.name) == "replace a visible window")
            EXPECT_LE(work, 2 * inWindow + limit) << step.name;
        else
            EXPECT_LE(work, limit) << step.name;
    }
}
