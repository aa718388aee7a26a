/*
 * Checks that a long text coloured in pieces looks the same as one coloured in a single pass. A
 * scan records start points outside strings and comments, a piece is then cut from the recorded
 * point before the wanted range, and its colours are compared unit by unit with those of the whole
 * pass. Other tests edit the text, shift the recorded points with it and resume the scan from
 * where they stop being certain. Generated texts come from fixed seeds, so a failure can be
 * repeated.
 */
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/SyntaxStartPoints.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

using Point = SyntaxStartPoints::Point;

// One distinct colour per token key, so a unit's final colour names its token.
const ThemeColors theme = {
    {"foreground", "#000001"}, {"keyword", "#000002"},   {"controlKeyword", "#000003"}, {"string", "#000004"},
    {"comment", "#000005"},    {"function", "#000006"},  {"type", "#000007"},           {"variable", "#000008"},
    {"constant", "#000009"},   {"number", "#00000a"},    {"property", "#00000b"},       {"attribute", "#00000c"},
    {"preprocessor", "#00000d"}, {"decorator", "#00000e"}, {"tag", "#00000f"},          {"operator", "#000010"},
};

// The colour each unit of `range` shows after `pass`: the last run over it wins.
std::vector<QRgb> shown(const std::optional<SyntaxHighlighter::Pass>& pass, Platform::TextRange range)
{
    // Units that no run covers stay 0, which equals no colour from rgb(), as that sets full alpha.
    // A gap in one pass therefore never matches a painted unit in the other.
    std::vector<QRgb> units(std::size_t(range.length), 0);
    if (!pass)
        return units;
    for (const ColorRun& run : pass->runs) {
        // Runs may start before the range or end after it, and clipping them keeps the index below
        // within the vector.
        const auto over = run.range.intersected(range);
        for (qsizetype i = over.location; i < over.end(); ++i)
            units[std::size_t(i - range.location)] = run.color.rgb();
    }
    return units;
}

// The reader holds a reference to the text, so the text must outlive it.
SyntaxStartPoints::Reader readerOf(const QString& text)
{
    return [&text](Platform::TextRange range) { return text.mid(range.location, range.length); };
}

std::vector<Point> scanned(const QString& text, const QString& language, qsizetype interval)
{
    // The empty start point makes the scan begin at the start of the text.
    return SyntaxStartPoints::scan(readerOf(text), text.size(), language, {}, interval).value();
}

// What the editor colours for `wanted` of a long text: the piece from the
// recorded point before it. Its edges may move inwards by `slack`.
std::optional<SyntaxHighlighter::Pass> piecePass(const QString& text, const QString& language,
                                                 const std::vector<Point>& points, Platform::TextRange wanted,
                                                 qsizetype slack, qsizetype textLength)
{
    SyntaxStartPoints recorded;
    recorded.scanned(points);
    // The lookup may go as far as the slack allows, because the piece may begin that much later
    // than asked. For a wanted start of 1,000 and a slack of 2,000, a point at 2,900 is still
    // early enough.
    const Point from = recorded.pointAtOrBefore(wanted.location + slack);
    // The window has to begin exactly at the point, as piece() is given the two together. It runs
    // on past the wanted end, so that a construct open there can be followed further, and stops at
    // the end of the text.
    const QString window = text.mid(from.offset, std::min(text.size(), wanted.end() + 16'384) - from.offset);
    const auto piece = SyntaxStartPoints::piece(window, from, text.size(), language, wanted, slack);
    EXPECT_LE(piece.location, wanted.location + slack);
    EXPECT_GE(piece.end(), wanted.end() - slack);
    EXPECT_LE(piece.end(), text.size());
    // The text length is passed apart from the piece because it decides whether declared names are
    // coloured. A short generated text can so be coloured as if it were a long one.
    return SyntaxHighlighter::highlightPiece(text.mid(piece.location, piece.length), piece.location, textLength,
                                             language, theme);
}

// A text over the limit of whole passes: long strings and comments
// that hold braces, commas, escaped quotes and the other table's delimiters.
QString longOneLiner(const QString& language)
{
    // The fixed seed gives the same text on each call for a language.
    QRandomGenerator random(7);
    const QStringList words = {"alpha", "{beta}", "[gamma]", "eps, zeta", "x: y", "true", "42", "/* no */",
                               "<!-- no -->", "it's", "\\\"q\\\"", "--[[", "# not", "\\\\"};
    const auto sentence = [&] {
        QStringList parts;
        // The count is drawn once, in the loop's first part, and gives 20 to 199 words.
        for (int i = 0, n = random.bounded(20, 200); i < n; ++i)
            parts << words[random.bounded(words.size())];
        return parts.join(QLatin1Char(' '));
    };
    QString text;
    // Only the four languages below add text, so another one needs its own branch for this loop to
    // end. No branch adds a line break, which leaves the whole text on one line.
    for (int item = 0; text.size() <= SyntaxHighlighter::semanticLimit; ++item) {
        const QString value = sentence();
        if (language == QLatin1String("json"))
            text += QStringLiteral("{\"key%1\":\"%2\",\"n\":%1,\"ok\":true},").arg(item).arg(value);
        else if (language == QLatin1String("js"))
            text += QStringLiteral("var a%1=\"%2\";/* %3 */b(%1,{c:'%4'});").arg(item).arg(value, sentence(), value);
        else if (language == QLatin1String("css"))
            text += QStringLiteral(".a%1{content:\"%2\";/* %3 */color:#fff}").arg(item).arg(value, sentence());
        else if (language == QLatin1String("html"))
            text += QStringLiteral("<p title=\"%1\">{%2}<!-- %3 --></p>").arg(value, QString::number(item), sentence());
    }
    return text;
}

TEST(SyntaxStartPoints, APieceAskedToStartInsideAStringColoursAsTheWholeTextDoes)
{
    for (const char* language : {"json", "js", "css", "html"}) {
        SCOPED_TRACE(language);
        const QString text = longOneLiner(QLatin1String(language));
        // The text is over the limit, so this pass colours no declared names, just as the pieces
        // don't, and the two can be compared.
        const auto whole = SyntaxHighlighter::highlight(text, QLatin1String(language), theme);
        ASSERT_TRUE(whole);
        const auto points = scanned(text, QLatin1String(language), 4'096);
        ASSERT_GT(points.size(), std::size_t(text.size() / 8'192)) << "points about every 4,096 units";
        // Pieces the size the editor asks for, across the text: most start and
        // end inside a string or comment.
        for (qsizetype start = 1'000; start + 12'000 < text.size(); start += 37'123) {
            // For the start 1,000 the wanted range is 1,000 to 13,000. Taking the slack of 2,000
            // off both ends leaves 3,000 to 11,000, the part that a piece must cover wherever its
            // edges move.
            const Platform::TextRange wanted{start, 12'000};
            const auto visible = Platform::TextRange::fromBounds(wanted.location + 2'000, wanted.end() - 2'000);
            EXPECT_EQ(shown(piecePass(text, QLatin1String(language), points, wanted, 2'000, text.size()), visible),
                      shown(whole, visible))
                << start;
        }
    }
}

// Texts of a few kinds of units, mostly delimiters: every way of opening and
// not closing a construct, line terminators ICU's `.` stops at, and the white
// space a key's colon may follow. No letters to declare names with.
QString randomText(QRandomGenerator& random, qsizetype length)
{
    static const QStringList pieces = {
        "\"", "'", "`", "\\", "/", "*", ",", "{", "}", ":", "#", "-", "[", "]", "<", "!", ">", " ", "\n", "\r",
        "\v", QString(QChar(0x85)), QString(QChar(0x2028)), QString(QChar(0xa0)), "1", "a", "/*", "*/", "//", "<!--",
        "-->", "--[[", "]]", "[[", "\\\"",
    };
    QString text;
    // Pieces are added whole, so the text can end up to three units longer than asked.
    while (text.size() < length)
        text += pieces[random.bounded(pieces.size())];
    return text;
}

TEST(SyntaxStartPoints, PiecesOfGeneratedTextsColourAsTheWholeTextDoes)
{
    // One generator serves all languages and rounds, so a change to the list or to the draws
    // alters the texts after it. The failure message prints the text for that reason.
    QRandomGenerator random(42);
    for (const char* language : {"json", "js", "c", "py", "css", "html", "lua", "php", "rb", "r", "yaml", "sh", "sql"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(SyntaxStartPoints::supports(QLatin1String(language)));
        for (int round = 0; round < 40; ++round) {
            const QString text = randomText(random, random.bounded(200, 3'000));
            // Past the limit of declared names, as every text coloured in pieces is.
            const qsizetype textLength = SyntaxHighlighter::semanticLimit + 1;
            const auto whole = SyntaxHighlighter::highlightPiece(text, 0, textLength, QLatin1String(language), theme);
            // The interval varies from 1 to 299, so pieces start both close to the wanted range
            // and far before it.
            const auto points = scanned(text, QLatin1String(language), random.bounded(1, 300));
            // Texts have at least 200 units, so the bound is positive and at least 101 units
            // follow the start.
            const qsizetype start = random.bounded(text.size() - 100);
            // The length is at least 50 and ends before the end of the text. With 200 units and
            // the start 99 it is 50 to 100, and at least 30 units remain visible once 10 are cut
            // from each side.
            const Platform::TextRange wanted{start, random.bounded(text.size() - start - 50) + 50};
            const auto visible = Platform::TextRange::fromBounds(wanted.location + 10, wanted.end() - 10);
            EXPECT_EQ(shown(piecePass(text, QLatin1String(language), points, wanted, 10, textLength), visible),
                      shown(whole, visible))
                << round << " " << wanted.location << "+" << wanted.length << " " << text.toStdString();
        }
    }
}

TEST(SyntaxStartPoints, TablesWithConstructsOfOtherFormsHaveNone)
{
    for (const char* language : {"md", "toml", "txt", ""}) {
        EXPECT_FALSE(SyntaxStartPoints::supports(QLatin1String(language))) << language;
        const QString text = QStringLiteral("# a, b {c} [d] \"e, f\" *g, h*");
        // Interval 1 is the densest scan, so an empty result means that no place at all qualifies,
        // although the text has commas and brackets.
        EXPECT_TRUE(scanned(text, QLatin1String(language), 1).empty()) << language;
        const Platform::TextRange wanted{5, 10};
        // Without points the wanted range must come back unchanged, even though the slack would
        // let its edges move.
        EXPECT_EQ(SyntaxStartPoints::piece(text, {}, text.size(), QLatin1String(language), wanted, 2), wanted);
    }
}

TEST(SyntaxStartPoints, PointsLieOutsideEveryConstruct)
{
    // Counted from 0, the comma after "{c}" is at 13, the closing brace at 31 and the comma after
    // it at 32. The unclosed quote is at 34, and the comma and brace after it are at 41 and 43.
    // The brace at 0 gives no point.
    const QString text = QStringLiteral(R"({"a, b":"{c}",/* , */"d":'x, y'}, "no end, {)");
    std::vector<qsizetype> offsets;
    for (const Point& point : scanned(text, "js", 1))
        offsets.push_back(point.offset);
    // The commas and braces in the strings and the comment are left out; a
    // quote that never closes opens no string.
    EXPECT_EQ(offsets, (std::vector<qsizetype>{13, 31, 32, 41, 43}));
}

// Every point of the edited text, each one a start point a whole scan finds.
void expectValidPoints(const QString& text, const QString& language, const std::vector<Point>& points)
{
    std::vector<qsizetype> valid;
    // Interval 1 leaves out no valid place, so points recorded at any wider interval must be among
    // these.
    for (const Point& point : scanned(text, language, 1))
        valid.push_back(point.offset);
    for (const Point& point : points) {
        // The binary search relies on the scan giving its points in ascending order.
        EXPECT_TRUE(std::binary_search(valid.begin(), valid.end(), point.offset)) << point.offset;
        EXPECT_GE(point.reach, point.offset);
    }
}

TEST(SyntaxStartPoints, EditsKeepThePointsTheyCannotReachAndTheScanMeetsTheRest)
{
    QRandomGenerator random(5);
    for (int round = 0; round < 300; ++round) {
        const char* language = round % 2 ? "json" : "js";
        QString text = randomText(random, random.bounded(100, 2'000));
        SyntaxStartPoints points;
        points.scanned(scanned(text, QLatin1String(language), random.bounded(1, 50)));
        for (int edit = 0; edit < 3; ++edit) {
            Platform::TextChange change;
            // The location may equal the size, which appends. Nothing is left to remove there, and
            // the next draw has a bound of 1 and gives 0.
            change.location = random.bounded(text.size() + 1);
            change.removedLength = random.bounded(std::min<qsizetype>(text.size() - change.location, 20) + 1);
            const QString inserted = randomText(random, random.bounded(3));
            // The size is taken from the text itself, because randomText can return more than the
            // length asked for.
            change.insertedLength = inserted.size();
            text.replace(change.location, change.removedLength, inserted);
            // The points learn of an edit only through this call, so each edit must be reported
            // once and in order. Three follow each other without a scan, which checks that the
            // shifts add up.
            points.edited(change);
            expectValidPoints(text, QLatin1String(language), points.points());
            ASSERT_FALSE(points.isComplete());
        }
        // The scan resumes at the last point that still holds and is given the pending ones to
        // meet. Its result is then joined to the points that were kept, and the joined list must
        // be valid as a whole.
        const auto found = SyntaxStartPoints::scan(readerOf(text), text.size(), QLatin1String(language),
                                                   points.resumePoint(), 7, points.pendingPoints());
        ASSERT_TRUE(found);
        points.scanned(*found);
        expectValidPoints(text, QLatin1String(language), points.points());
    }
}

TEST(SyntaxStartPoints, AScanAfterATypedLetterStopsWhereItMeetsThePointsBeforeIt)
{
    QString text;
    // Each item has 15 units, which makes 300,000 in all. Offset 100,000 is unit 10 of an item,
    // between the brace and the "w" inside the string, so the typed letter changes no delimiter.
    for (int i = 0; i < 20'000; ++i)
        text += QStringLiteral("{\"k\":\"v, {w}\"},");
    SyntaxStartPoints points;
    points.scanned(scanned(text, "json", 64));
    // A copy is needed, as the edit and the second scan change the recorded points.
    const std::vector<Point> before = points.points();
    text.insert(100'000, u'x');
    points.edited({100'000, 0, 1});
    std::size_t reads = 0;
    const auto found = SyntaxStartPoints::scan(
        [&](Platform::TextRange range) {
            ++reads;
            return text.mid(range.location, range.length);
        },
        text.size(), "json", points.resumePoint(), 64, points.pendingPoints());
    ASSERT_TRUE(found);
    // One read must be enough: the scan soon meets an earlier point and takes over those after it.
    EXPECT_EQ(reads, 1u);
    points.scanned(*found);
    // Both scans use the interval 64, so the same points return, with those after the letter moved
    // by one.
    ASSERT_EQ(points.points().size(), before.size());
    EXPECT_EQ(points.points().back().offset, before.back().offset + 1);
    // A quote typed instead turns every string after it around: nothing after it is met again.
    text.insert(100'000, u'"');
    // Now "v, {" is a string that ends at the typed quote, and "},{" between two items becomes one
    // as well. The commas and braces of later values lie outside strings, so the old points there
    // must not survive.
    points.edited({100'000, 0, 1});
    const auto afterQuote = SyntaxStartPoints::scan(readerOf(text), text.size(), "json", points.resumePoint(), 64,
                                                    points.pendingPoints());
    ASSERT_TRUE(afterQuote);
    points.scanned(*afterQuote);
    expectValidPoints(text, "json", points.points());
}

TEST(SyntaxStartPoints, AScanFromAPointFindsWhatTheWholeScanFindsAfterIt)
{
    QRandomGenerator random(9);
    for (int round = 0; round < 100; ++round) {
        const char* language = round % 2 ? "json" : "js";
        const QString text = randomText(random, random.bounded(100, 2'000));
        const auto all = scanned(text, language, 1);
        // Taking each fifth point as a start keeps the number of scans down.
        for (std::size_t k = 0; k < all.size(); k += 5) {
            const auto rest = SyntaxStartPoints::scan(readerOf(text), text.size(), language, all[k], 1).value();
            // The starting point itself is not reported again. With 8 points and k = 5 the scan
            // must find two, all[6] and all[7]. The check stops the test on a wrong count, which
            // also keeps the index below within the list.
            ASSERT_EQ(rest.size(), all.size() - k - 1) << text.toStdString();
            for (std::size_t i = 0; i < rest.size(); ++i)
                ASSERT_EQ(rest[i].offset, all[k + 1 + i].offset) << text.toStdString();
        }
    }
}

TEST(SyntaxStartPoints, ACancelledScanGivesNothing)
{
    const QString text = longOneLiner("json");
    // The flag is set before the scan begins, and the scan must then return no list at all, not an
    // empty or partial one that could pass for a finished result.
    std::atomic<bool> cancelled = true;
    EXPECT_FALSE(SyntaxStartPoints::scan(readerOf(text), text.size(), "json", {}, 4'096, {}, &cancelled));
}

} // namespace
