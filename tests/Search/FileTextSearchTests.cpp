#include "SearchTestSupport.h"

#include <Korvex/Search/FileTextSearch.h>
#include <Korvex/Search/RegexLiterals.h>
#include <Korvex/Search/SearchEngine.h>
#include <Korvex/Search/Utf8Bytes.h>

#include <gtest/gtest.h>

namespace {

// What the whole decoded text gives: the reference every shortcut must agree with.
std::vector<FindInFilesMatch> reference(const QString& text, const QString& query, const FindOptions& options)
{
    const FindOutcome found = SearchEngine::find(text, query, options, 4000);
    std::vector<FindInFilesMatch> out;
    for (SearchResultRow& row : SearchEngine::rows(found, text, 4000))
        out.push_back(FindInFilesMatch{row.range, row.line, row.column, row.lineText, row.matchRangeInLine});
    return out;
}

std::string describe(const std::vector<FindInFilesMatch>& matches)
{
    std::string out;
    for (const FindInFilesMatch& m : matches)
        out += std::to_string(m.range.location) + "+" + std::to_string(m.range.length) + " L" + std::to_string(m.line)
               + " C" + std::to_string(m.column) + " [" + m.lineText.toStdString() + "] "
               + std::to_string(m.matchRangeInLine.location) + "+" + std::to_string(m.matchRangeInLine.length) + "; ";
    return out;
}

// Texts that put the byte-level shortcuts on the spot: characters that fold or
// decompose into ASCII (Kelvin sign, long s, sharp s, ligatures, the Greek
// question mark), combining marks at a line's start, CR LF and lone CR line
// ends, characters outside the BMP before a match, words glued to matches.
const char* const kTexts[] = {
    "okay then\nOKAY again\nnot ok\xE2\x84\xAAy here\n",  // U+212A KELVIN SIGN
    "stra\xC3\x9F" "e STRASSE strasse\n\xEF\xAC\x86op \xC5\xBFtop\n",  // ß, U+FB06 st ligature, long s
    "line one\r\nline two\r\r\nlast\r",
    "e\xCC\x81t\xC3\xA9 cafe\xCC\x81\n\xCC\x81" "e start\n",  // combining acute, also opening a line
    "\xF0\x9F\x98\x80 emoji then needle_lock(x)\nspin_lock_irqsave(&l)\nraw_spin_lock_irqsave(y)\n",
    "colour color colr\nfoobaz barbaz bazbar\nkelvin Kelvin \xE2\x84\xAA" "elvin\n",
    "a;b \xCD\xBE c\n1px 20px px\nx  \t y\nend without newline",
    "word words sword\n_word word_\n\xC3\xA9word word\xC3\xA9",
};

struct Query {
    const char* pattern;
    bool regex;
};
const Query kQueries[] = {
    {"okay", false}, {"\xCC\x81" "e", false}, {"k", false}, {"ss", false}, {"st", false}, {"e", false}, {"\xC3\xA9", false},
    {"\xE2\x84\xAA", false}, {";", false}, {"line\ntwo", false}, {"two\r", false}, {"word", false},
    {"\\w+_lock(_irqsave)?\\(", true}, {"colou?r", true}, {"(foo|bar)baz", true}, {"^line", true},
    {"one$", true}, {"[kK]elvin", true}, {"\\bss\\b", true}, {"a.b", true}, {"x\\s+y", true},
    {"[^a]px", true}, {"\\x{212A}", true}, {"(?<=foo)baz", true}, {"\xC3\x9F", true}, {"S+E", true},
    {"\\d+px", true}, {"(?i)okay", true}, {"stra(ss|\xC3\x9F)e", true}, {"e\\p{Mn}", true}, {"word\\b", true},
    {"[;]", true}, {"k\\Qy\\E", true}, {"two\\r", true}, {"\\u00e9", true},
};

TEST(FileTextSearchTest, AgreesWithTheWholeTextSearch)
{
    // Each text also comes after a run of characters outside ASCII that fold to
    // nothing in ASCII, so that the wide byte scans meet the texts' characters
    // at other offsets within their blocks.
    std::vector<QByteArray> texts;
    for (const char* raw : kTexts) {
        texts.emplace_back(raw);
        texts.push_back(QByteArray("\xE4\xB8\xAD\xE6\x96\x87\xE2\x80\x94").repeated(7) + "ab\n" + raw);
    }
    for (const QByteArray& bytes : texts) {
        const char* raw = bytes.constData();
        const QString text = QString::fromUtf8(bytes);
        for (const Query& query : kQueries) {
            for (const bool caseSensitive : {true, false}) {
                for (const bool wholeWord : {false, true}) {
                    for (const bool multiLine : {false, true}) {
                        if (!query.regex && multiLine)
                            continue;
                        const FindOptions options{caseSensitive, query.regex, wholeWord, multiLine, std::nullopt};
                        const QString pattern = QString::fromUtf8(query.pattern);
                        SCOPED_TRACE(testing::Message() << "query " << query.pattern << " in " << raw << " sensitive "
                                                        << caseSensitive << " word " << wholeWord << " multiline "
                                                        << multiLine);
                        const auto expected = reference(text, pattern, options);
                        const auto found = FileTextSearch(pattern, options, 4000).searchBytes(bytes, {});
                        ASSERT_TRUE(found);
                        EXPECT_EQ(describe(found->matches), describe(expected));
                    }
                }
            }
        }
    }
}

TEST(FileTextSearchTest, BytesThatAreNotPlainUtf8TakeTheDecodingPath)
{
    struct Case {
        const char* label;
        QByteArray bytes;
        std::optional<qsizetype> matches;  // none: not text
    };
    const Case cases[] = {
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBFneedle\nneedle"), 2},
        {"UTF-16LE with a mark", QByteArray("\xFF\xFEn\0e\0e\0d\0l\0e\0", 14), 1},
        {"Latin-1", QByteArray("caf\xE9 needle\n"), 1},
        {"NUL bytes among letters", QByteArray("needle\0\0\0 needle\0", 17), std::nullopt},
        {"control bytes in UTF-8", QByteArray("\xC3\xA9\x01\x02\x03\x04needle"), std::nullopt},
    };
    const FileTextSearch search(QStringLiteral("needle"), FindOptions{}, 4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto found = search.searchBytes(c.bytes, {});
        ASSERT_EQ(found.has_value(), c.matches.has_value());
        if (found)
            EXPECT_EQ(qsizetype(found->matches.size()), *c.matches);
    }
}

TEST(FileTextSearchTest, TheLimitCountsAcrossLines)
{
    QByteArray bytes;
    for (int i = 0; i < 30; ++i)
        bytes += "a needle and a needle\n";
    const auto found = FileTextSearch(QStringLiteral("needle"), FindOptions{}, 45).searchBytes(bytes, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->matches.size(), 45u);
    EXPECT_TRUE(found->truncated);
    const auto exact = FileTextSearch(QStringLiteral("needle"), FindOptions{}, 60).searchBytes(bytes, {});
    EXPECT_EQ(exact->matches.size(), 60u);
    EXPECT_FALSE(exact->truncated);
}

TEST(RegexLiteralsTest, RequiredLiteralsAndLineLocality)
{
    struct Case {
        const char* pattern;
        std::vector<std::u16string> required;
        bool lineLocal;
    };
    const Case cases[] = {
        {"\\w+_lock_irqsave\\(", {u"_lock_irqsave("}, true},
        {"colou?r", {u"color", u"colour"}, true},
        {"(foo|bar)baz", {u"barbaz", u"foobaz"}, true},
        {"a[0-9]+bcd", {u"bcd"}, true},
        {"x\\s+yz", {u"yz"}, false},
        {"^start", {u"start"}, false},
        {"a.b", {u"a"}, true},
        {"(?i)abc", {}, false},
        {"\\Qa.b\\E", {}, false},
        {"a*", {}, true},
        {"(ab|c*)", {}, true},
        {"[^x]yy", {u"yy"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const RegexLiterals found = RegexLiterals::of(QString::fromUtf8(c.pattern), false);
        EXPECT_EQ(found.required, c.required);
        if (!c.required.empty())
            EXPECT_EQ(found.lineLocal, c.lineLocal);
    }
    EXPECT_FALSE(RegexLiterals::of(u"a.b", true).lineLocal);  // "." crosses lines
}

} // namespace

// Well-formed UTF-8 is decided 32 bytes at a time: every case sits at each
// offset across two blocks, after ASCII and after other characters, and at the
// very end, where a cut-off sequence must still count against it.
TEST(Utf8BytesTest, IsValidAtEveryOffset)
{
    const struct {
        const char* label;
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"two-byte", "\xC3\xA9", true},
        {"three-byte", "\xE4\xB8\xAD", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"highest", "\xF4\x8F\xBF\xBF", true},
        {"last before surrogates", "\xED\x9F\xBF", true},
        {"first after surrogates", "\xEE\x80\x80", true},
        {"lowest three-byte", "\xE0\xA0\x80", true},
        {"lowest four-byte", "\xF0\x90\x80\x80", true},
        {"stray continuation", "\x80", false},
        {"two stray continuations", "\xBF\xBF", false},
        {"overlong two-byte C0", "\xC0\xAF", false},
        {"overlong two-byte C1", "\xC1\xBF", false},
        {"overlong three-byte", "\xE0\x9F\xBF", false},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"FF byte", "\xFF", false},
        {"lead then ASCII", "\xC3" "a", false},
        {"three-byte cut after two", "\xE4\xB8" "a", false},
        {"four-byte cut after three", "\xF0\x9F\x98" "a", false},
        {"five bytes", "\xF0\x9F\x98\x80\x80", false},
        {"lead then lead", "\xC3\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        for (const bool ascii : {true, false}) {
            for (int offset = 0; offset < 70; ++offset) {
                const QByteArray before = ascii ? QByteArray(offset, 'a')
                                                : QByteArray("\xE4\xB8\xAD").repeated(offset / 3)
                                                      + QByteArray(offset % 3, 'a');
                for (const QByteArray& bytes : {before + c.bytes + before + "tail", before + c.bytes}) {
                    SCOPED_TRACE(testing::Message() << c.label << " after " << before.size() << " bytes, "
                                                    << bytes.size() << " in all");
                    EXPECT_EQ(Utf8Bytes::isValid(bytes.constData(), bytes.size()), c.valid);
                }
            }
        }
    }
    // Cut off at the very end.
    for (const QByteArray& cut : {QByteArray("\xC3"), QByteArray("\xE4\xB8"), QByteArray("\xF0\x9F\x98")}) {
        for (int length = 0; length < 70; ++length) {
            const QByteArray bytes = QByteArray(length, 'x') + cut;
            EXPECT_FALSE(Utf8Bytes::isValid(bytes.constData(), bytes.size())) << length;
        }
    }
}

// The pair scan behind the literal search, 32 places at a time: it must find the
// first place where both bytes (in either of their two forms) sit, wherever the
// place falls in or across blocks, and nothing where only one of them does.
TEST(Utf8BytesTest, FindPairFindsTheFirstPlaceWithBothBytes)
{
    const struct {
        const char* label;
        QByteArray planted;  // put at the offset; the filler holds none of the bytes looked for
        qsizetype found;     // from the offset; -1: nothing
    } cases[] = {
        {"both in their first forms", "k..y", 0},
        {"both in their second forms", "K..Y", 0},
        {"forms mixed", "K..y", 0},
        {"first only", "k..z", -1},
        {"second only", "z..y", -1},
        {"too far apart", "k...y", -1},
        {"a near miss, then a hit", "k.y.k..Y", 4},
    };
    for (const auto& c : cases) {
        for (int offset = 0; offset < 80; ++offset) {
            for (const int after : {0, 1, 40}) {
                const QByteArray bytes = QByteArray(offset, '-') + c.planted + QByteArray(after, '-');
                const qsizetype expected =
                    c.found < 0 || offset + c.found + 4 > bytes.size() ? bytes.size() : offset + c.found;
                SCOPED_TRACE(testing::Message() << c.label << " at " << offset << " of " << bytes.size());
                EXPECT_EQ(Utf8Bytes::findPair(bytes.constData(), 0, bytes.size(), 0, 'k', 'K', 3, 'y', 'Y'), expected);
            }
        }
    }
}

// What a file's bytes hold, gathered 32 bytes at a time: one byte of each kind
// at every offset across two blocks and in the tail.
TEST(Utf8BytesTest, ClassifySeesEveryByteWhereverItSits)
{
    const struct {
        char byte;
        Utf8Bytes::Kind kind;
    } cases[] = {
        {'x', {true, false, false}},
        {'\0', {true, true, false}},
        {'\x1B', {true, false, true}},
        {'\xC3', {false, false, false}},
        {'\x80', {false, false, false}},
    };
    for (const auto& c : cases) {
        for (int length = 1; length < 80; ++length) {
            for (int at = 0; at < length; ++at) {
                QByteArray bytes(length, 'a');
                bytes[at] = c.byte;
                const Utf8Bytes::Kind kind = Utf8Bytes::classify(bytes.constData(), bytes.size());
                SCOPED_TRACE(testing::Message() << int(static_cast<unsigned char>(c.byte)) << " at " << at << " of "
                                                << length);
                EXPECT_EQ(kind.ascii, c.kind.ascii);
                EXPECT_EQ(kind.hasNul, c.kind.hasNul);
                EXPECT_EQ(kind.hasEscape, c.kind.hasEscape);
            }
        }
    }
}
