/*
 * Checks how a document turns a loaded file into source lines, display rows and the text to save.
 * Loading splits the file into source lines; applying a diff then lays those lines out over the
 * diff's rows, with an empty row wherever the chosen side has no line. The row map links each
 * display row back to its source line, and the line ranges locate each row in the joined display
 * text. Saving works from the source lines, so rows added for alignment must not reach the
 * serialized text.
 */
#include <CompareCore/CompareDocument.h>

#include <gtest/gtest.h>

namespace {

// The fixed encoding and language differ from the UTF-8 and txt of a new document, so a test can
// tell loaded values from initial ones. The CRLF name stays the same whatever `lineEnding` holds.
// The size given is `text.size()`, which counts UTF-16 units, not encoded bytes.
CompareFile fileWithText(const QString& text, const QString& lineEnding = QStringLiteral("\n"),
                         bool trailingNewline = true)
{
    return CompareFile{std::nullopt, QStringLiteral("name.cpp"), text, QStringLiteral("cpp"), QStringLiteral("UTF-16"),
                       QStringLiteral("CRLF"), lineEnding, trailingNewline, text.size(), false, nullptr};
}

// Stands in a row map for a display row that has no source line behind it.
const std::optional<qsizetype> filler = std::nullopt;

DiffResult leftRowsEqualInsertEqual()
{
    DiffResult diff;
    diff.rows = {DiffRow{DiffKind::equal, 0, 0, std::nullopt}, DiffRow{DiffKind::insert, std::nullopt, 1, 0},
                 DiffRow{DiffKind::equal, 1, 2, std::nullopt}};
    diff.leftLineCount = 2;
    diff.rightLineCount = 3;
    return diff;
}

} // namespace

TEST(CompareDocument, ANewDocumentIsOneEmptyRowWithoutAFile)
{
    const CompareDocument document;
    EXPECT_EQ(document.displayLineCount(), 1);
    EXPECT_EQ(document.displayText(), u"");
    // Even with no lines there is one row, so there is one range, at position 0 with length 0.
    EXPECT_EQ(document.lineRanges(), (std::vector<UnitRange>{{0, 0}}));
    EXPECT_EQ(document.rowMap(), CompareDocument::RowMap{filler});
    EXPECT_TRUE(document.isEmpty());
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(document.encodingName(), u"UTF-8");
    EXPECT_EQ(document.lineEndingName(), u"LF");
    EXPECT_EQ(document.language(), u"txt");
    EXPECT_EQ(document.displayName(), u"");
    EXPECT_EQ(document.byteSize(), 0);
    EXPECT_EQ(document.url(), std::nullopt);
    EXPECT_EQ(document.lineEnding(), u"\n");
    EXPECT_TRUE(document.trailingNewline());
}

TEST(CompareDocument, LoadingKeepsTheFilesLineEndingForSaving)
{
    CompareDocument document;
    document.load(fileWithText(QStringLiteral("a\r\nb\r\n"), QStringLiteral("\r\n"), true));
    EXPECT_EQ(document.sourceLines().toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(document.displayText(), u"a\nb");
    // A range is a start and a length without the line break. Display rows are joined by a single
    // line feed whatever the file uses, so "b" starts at 2, not at 3 as it would after a CRLF.
    EXPECT_EQ(document.lineRanges(), (std::vector<UnitRange>{{0, 1}, {2, 1}}));
    EXPECT_EQ(document.rowMap(), (CompareDocument::RowMap{0, 1}));
    EXPECT_EQ(document.serializedText(), u"a\r\nb\r\n");
    EXPECT_EQ(document.encodingName(), u"UTF-16");
    EXPECT_EQ(document.language(), u"cpp");
}

TEST(CompareDocument, SerializedTextOfEmptyAndNearlyEmptySides)
{
    // Lines are joined with the file's ending, and the flag decides whether one more follows the
    // last line. "x\n\n" splits into "x" and an empty line: with the flag it saves unchanged,
    // without it as "x\n". No lines at all save as empty text, even with the flag set.
    const struct {
        QString text;
        QString lineEnding;
        bool trailingNewline;
        QString saved;
    } cases[] = {
        {QString(), QStringLiteral("\n"), true, QString()},
        {QString(), QStringLiteral("\n"), false, QString()},
        // A file of one line break is one empty line, and saves as it was.
        {QStringLiteral("\n"), QStringLiteral("\n"), true, QStringLiteral("\n")},
        {QStringLiteral("\r\n"), QStringLiteral("\r\n"), true, QStringLiteral("\r\n")},
        {QStringLiteral("\r"), QStringLiteral("\r"), true, QStringLiteral("\r")},
        {QStringLiteral("\n\n"), QStringLiteral("\n"), true, QStringLiteral("\n\n")},
        {QStringLiteral("x"), QStringLiteral("\n"), false, QStringLiteral("x")},
        {QStringLiteral("x"), QStringLiteral("\r\n"), false, QStringLiteral("x")},
        {QStringLiteral("x\r\ny"), QStringLiteral("\r\n"), false, QStringLiteral("x\r\ny")},
        {QStringLiteral("x\n\n"), QStringLiteral("\n"), true, QStringLiteral("x\n\n")},
        {QStringLiteral("x\n\n"), QStringLiteral("\n"), false, QStringLiteral("x\n")},
    };
    for (const auto& c : cases) {
        CompareDocument document;
        document.load(fileWithText(c.text, c.lineEnding, c.trailingNewline));
        EXPECT_EQ(document.serializedText(), c.saved) << c.text.toStdString();
    }
    CompareDocument empty;
    empty.load(fileWithText(QString()));
    EXPECT_EQ(empty.displayLines(), QStringList{QString()});
    EXPECT_EQ(empty.rowMap(), CompareDocument::RowMap{filler});
}

TEST(CompareDocument, ApplyingADiffAlignsTheRowsAndReportsChange)
{
    CompareDocument document;
    document.load(fileWithText(QStringLiteral("one\ntwo\n")));
    const std::int64_t versionBefore = document.versionForTesting();
    EXPECT_TRUE(document.applyDiff(leftRowsEqualInsertEqual(), DiffSide::left));
    EXPECT_EQ(document.displayLines(), (QStringList{QStringLiteral("one"), QString(), QStringLiteral("two")}));
    EXPECT_EQ(document.rowMap(), (CompareDocument::RowMap{0, filler, 1}));
    EXPECT_EQ(document.displayText(), u"one\n\ntwo");
    // "one" takes 0 to 2 and its break is at 3, so the empty row starts at 4 with length 0; its
    // own break is at 4 and "two" starts at 5.
    EXPECT_EQ(document.lineRanges(), (std::vector<UnitRange>{{0, 3}, {4, 0}, {5, 3}}));
    // Applying the same rows again reports no change, so the return value tells a caller whether
    // the display has to be refreshed.
    EXPECT_FALSE(document.applyDiff(leftRowsEqualInsertEqual(), DiffSide::left));
    // Alignment only moves rows about. It must not count as an edit, or comparing two files would
    // mark them as modified.
    EXPECT_EQ(document.versionForTesting(), versionBefore);
    EXPECT_FALSE(document.isModified());

    // The same rows seen from the right, where this side has no line 2: the
    // row shows empty rather than something else.
    EXPECT_TRUE(document.applyDiff(leftRowsEqualInsertEqual(), DiffSide::right));
    EXPECT_EQ(document.displayLines(), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QString()}));

    // A diff without rows still leaves one empty row, so the display never drops to zero lines
    // here.
    EXPECT_TRUE(document.applyDiff(DiffResult::empty(), DiffSide::left));
    EXPECT_EQ(document.displayLines(), QStringList{QString()});
    EXPECT_EQ(document.rowMap(), CompareDocument::RowMap{filler});
}

TEST(CompareDocument, AFileLoadedForAlignmentShowsNothingUntilItsDiff)
{
    CompareDocument document;
    document.load(fileWithText(QStringLiteral("old\n")));
    // The source lines are replaced at once, but the old file's rows go too, and nothing is shown
    // until a diff is applied. Code that reads the display text in between gets an empty string,
    // not "old".
    document.loadForAlignment(fileWithText(QStringLiteral("one\ntwo\n")));
    EXPECT_EQ(document.sourceLines().toStringList(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(document.displayLines(), QStringList{QString()});
    EXPECT_EQ(document.rowMap(), CompareDocument::RowMap{filler});
    EXPECT_EQ(document.displayText(), u"");
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.canUndo());
    EXPECT_TRUE(document.applyDiff(leftRowsEqualInsertEqual(), DiffSide::left));
    EXPECT_EQ(document.displayText(), u"one\n\ntwo");
    // The empty row shown between the two lines is absent here, because saving does not go through
    // the display rows.
    EXPECT_EQ(document.serializedText(), u"one\ntwo\n");
}

TEST(CompareDocument, RowMappingAndRangesAnswerNothingOutsideTheRows)
{
    CompareDocument document;
    document.load(fileWithText(QStringLiteral("one\ntwo\nthree")));
    document.applyDiff(leftRowsEqualInsertEqual(), DiffSide::left);
    EXPECT_EQ(document.displayRow(1), 2);
    EXPECT_EQ(document.displayRow(2), std::nullopt) << "line 2 is not shown by this diff";
    EXPECT_EQ(document.sourceLine(0), 0);
    // Row 1 exists but is empty, while rows -1 and 3 do not exist; all give the same answer, so a
    // caller cannot tell these cases apart.
    EXPECT_EQ(document.sourceLine(1), std::nullopt);
    EXPECT_EQ(document.sourceLine(-1), std::nullopt);
    EXPECT_EQ(document.sourceLine(3), std::nullopt);
    EXPECT_EQ(document.displayCharacterRange(2), (UnitRange{5, 3}));
    EXPECT_EQ(document.displayCharacterRange(3), std::nullopt);

    EXPECT_TRUE(document.text({10, 12}).isEmpty());
    EXPECT_EQ(document.text({-3, 2}), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(document.text({1, 99}), (QStringList{QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_TRUE(document.text({2, 1}).isEmpty());
}

TEST(CompareDocument, ClearKeepsTheLineEndingChoiceAndSavedKeepsTheHistory)
{
    CompareDocument document;
    document.load(fileWithText(QStringLiteral("a\r\n"), QStringLiteral("\r\n"), false));
    document.replaceSourceLines({0, 1}, {QStringLiteral("b")});
    // Without a real change first, the unmodified state expected after saving would prove nothing.
    ASSERT_TRUE(document.isModified());

    CompareFile saved = fileWithText(QStringLiteral("b\n"), QStringLiteral("\n"), true);
    saved.displayName = QStringLiteral("saved.cpp");
    // Saving takes over the new file's name, line ending and trailing newline: a document loaded
    // with CRLF and no final break now serializes as "b\n". Undo stays available across the save.
    document.markSaved(saved);
    EXPECT_FALSE(document.isModified());
    EXPECT_TRUE(document.canUndo());
    EXPECT_EQ(document.displayName(), u"saved.cpp");
    EXPECT_EQ(document.serializedText(), u"b\n");

    document.clear();
    EXPECT_FALSE(document.file().has_value());
    EXPECT_TRUE(document.isEmpty());
    EXPECT_FALSE(document.canUndo());
    EXPECT_EQ(document.lineEnding(), u"\n");
    EXPECT_TRUE(document.trailingNewline());
    EXPECT_EQ(document.displayLines(), QStringList{QString()});
}

TEST(CompareDocument, DisplayLinesSplitAtEveryLineFeed)
{
    EXPECT_EQ(CompareDocument::splitDisplayLines(QString()), QStringList{QString()});
    // Unlike the split into source lines, the piece after a final line feed is kept, since an
    // editor shows it as a row.
    EXPECT_EQ(CompareDocument::splitDisplayLines(QStringLiteral("a\n")), (QStringList{QStringLiteral("a"), QString()}));
    EXPECT_EQ(CompareDocument::splitDisplayLines(QStringLiteral("a\r\nb\rc")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A CRLF pair must fold as a unit before lone carriage returns do. Here the pair and the
    // single "\r" give two line feeds; replacing each "\r" first would give three.
    EXPECT_EQ(CompareDocument::normalizeNewlines(QStringLiteral("x\r\n\r")), u"x\n\n");
}
