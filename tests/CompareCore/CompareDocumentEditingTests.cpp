/*
 * Checks how a CompareDocument turns edits of its displayed text into edits of its source lines.
 * The display mixes source lines with empty filler rows that stand for lines only the other side
 * has, and the row map ties each row to a source line or to none. show() builds such a document,
 * type() edits it the way a pane would, and expectConsistent() checks that display, row map,
 * ranges and source still agree. The later tests cover replacing source lines directly, applying a
 * diff again, and undo with its edit bursts and saved state.
 */
#include <CompareCore/CompareDocument.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// A row map entry without a source line, named so that the expected maps below can be read.
const std::optional<qsizetype> filler = std::nullopt;

// A document whose display shows `rows` top to bottom; a null entry is a filler
// row (the other side has a line there).
void show(CompareDocument& document, std::initializer_list<const char*> rows)
{
    QStringList source;
    DiffResult diff;
    // Counts lines of the other side. Each row uses one up, filler or not, since the other side
    // has a line in both cases.
    qsizetype other = 0;
    for (const char* row : rows) {
        if (row) {
            // source.size() is read before the append, so it is the index the line is about to
            // get. For {"a", nullptr, "c"} the rows pair 0 with 0, nothing with 1, and 1 with 2,
            // while the source is just "a\nc".
            diff.rows.push_back(DiffRow{DiffKind::equal, source.size(), other++, std::nullopt});
            source.append(QString::fromUtf8(row));
        } else {
            diff.rows.push_back(DiffRow{DiffKind::insert, std::nullopt, other++, 0});
        }
    }
    document.load(CompareFile{std::nullopt, QStringLiteral("f"), source.join(u'\n'), QStringLiteral("txt"),
                              QStringLiteral("UTF-8"), QStringLiteral("LF"), QStringLiteral("\n"), true, 0, false,
                              nullptr});
    // Has to follow load(), since the row indices refer to the loaded lines. This is the step that
    // puts the fillers into the display.
    document.applyDiff(diff, DiffSide::left);
}

// The pane's view of a change: `removed` units at `at` replaced by `inserted`.
bool type(CompareDocument& document, qsizetype at, qsizetype removed, const QString& inserted)
{
    QString text = document.displayText();
    text.replace(at, removed, inserted);
    // The range locates the new text within the edited text, and the last argument is the change
    // in length. Replacing 1 unit at 2 by "1\n2" gives the range {2, 3} and a change of 2.
    return document.applyDisplayEdit(text, UnitRange{at, inserted.size()}, inserted.size() - removed);
}

// Its assertions only leave this function. A caller that should stop as well has to wrap the call
// in ASSERT_NO_FATAL_FAILURE.
void expectConsistent(const CompareDocument& document)
{
    const auto& rows = document.displayLines();
    // Even a document without source lines shows one row.
    ASSERT_GE(rows.size(), 1);
    ASSERT_EQ(qsizetype(document.rowMap().size()), rows.size());
    ASSERT_EQ(qsizetype(document.lineRanges().size()), rows.size());
    ASSERT_EQ(document.displayText(), rows.join(u'\n'));
    qsizetype start = 0;
    qsizetype nextSource = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Ranges count UTF-16 units and exclude the line feed, hence the + 1 below. The rows "a",
        // "", "c" have the ranges {0, 1}, {2, 0} and {3, 1}.
        ASSERT_EQ(document.lineRanges()[std::size_t(r)], (UnitRange{start, rows[r].size()})) << "row " << r;
        start += rows[r].size() + 1;
        if (const auto line = document.rowMap()[std::size_t(r)]) {
            // Source lines must appear in order, without gaps or repeats, as the fillers are
            // passed over.
            ASSERT_EQ(*line, nextSource++) << "row " << r;
            ASSERT_EQ(document.sourceLines().toStringList()[*line], rows[r]) << "row " << r;
        } else {
            ASSERT_TRUE(rows[r].isEmpty()) << "filler row " << r;
        }
    }
    // Catches source lines missing at the end, which the loop over the rows cannot notice.
    ASSERT_EQ(nextSource, document.sourceLines().size());
}

QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList result;
    for (const char* text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

} // namespace

TEST(CompareDocumentEditing, TypedEditsMapBackOntoSourceLines)
{
    const struct {
        const char* name;
        std::initializer_list<const char*> rows;
        // An offset into the display text, line feeds included. The rows {"a", nullptr, "c"} read
        // "a\n\nc", so 2 is the filler row and 1 the end of "a".
        qsizetype at;
        qsizetype removed;
        const char* inserted;
        QStringList source;
        // The map expected after the edit. It shows whether a filler stayed a filler or became a
        // line, which the source alone does not always tell: an empty line and a filler look the
        // same on screen.
        CompareDocument::RowMap rowMap;
    } cases[] = {
        {"typing on a filler row", {"a", nullptr, "c"}, 2, 0, "b", strings({"a", "b", "c"}), {0, 1, 2}},
        {"line feed at the end of a row", {"a", "c"}, 1, 0, "\n", strings({"a", "", "c"}), {0, 1, 2}},
        {"joining two rows", {"a", "b"}, 1, 1, "", strings({"ab"}), {0}},
        {"joining two filler rows", {"a", nullptr, nullptr, "d"}, 2, 1, "", strings({"a", "d"}), {0, filler, 1}},
        {"typing in the first row", {"x"}, 0, 0, "w", strings({"wx"}), {0}},
        {"pasting two rows onto a filler", {"a", nullptr, "c"}, 2, 0, "1\n2", strings({"a", "1", "2", "c"}),
         {0, 1, 2, 3}},
        // The filler stays one; the row the line feed opens is a new (empty) line.
        {"line feed typed on a filler", {"a", nullptr, "c"}, 2, 0, "\n", strings({"a", "", "c"}), {0, filler, 1, 2}},
        {"deleting a whole source row", {"a", "b", "c"}, 1, 2, "", strings({"a", "c"}), {0, 1}},
        {"emptying a row keeps its line", {"a", "b", "c"}, 2, 1, "", strings({"a", "", "c"}), {0, 1, 2}},
        {"filler and its neighbour joined", {"a", nullptr, "c"}, 2, 1, "", strings({"a", "c"}), {0, 1}},
        // A line separator inside a row is text, not a row break.
        {"typing before a line separator", {"a\u2028b", "c"}, 0, 0, "x", strings({"xa\u2028b", "c"}), {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompareDocument document;
        show(document, c.rows);
        // Taken after show(), since only the edit itself is to be counted; one edit must raise the
        // version by exactly one, however many rows it touches.
        const qint64 version = document.versionForTesting();
        EXPECT_TRUE(type(document, c.at, c.removed, QString::fromUtf8(c.inserted)));
        EXPECT_EQ(document.sourceLines().toStringList(), c.source);
        EXPECT_EQ(document.rowMap(), c.rowMap);
        EXPECT_TRUE(document.isModified());
        EXPECT_EQ(document.versionForTesting(), version + 1);
        expectConsistent(document);
    }
}

TEST(CompareDocumentEditing, UnchangedTextIsRefusedAndUnknownRangesAreInferred)
{
    CompareDocument document;
    show(document, {"a", nullptr, "c"});
    const qint64 version = document.versionForTesting();
    // The very text already shown, so there is nothing to apply.
    EXPECT_FALSE(document.applyDisplayEdit(QStringLiteral("a\n\nc"), UnitRange{0, 0}, 0));
    // CR LF and a lone CR each fold to one line feed, which gives "a\n\nc" again. The comparison
    // has to come after the folding, or this would count as an edit.
    EXPECT_FALSE(document.applyDisplayEdit(QStringLiteral("a\r\n\rc"), UnitRange{0, 0}, 2));
    EXPECT_EQ(document.versionForTesting(), version);
    EXPECT_FALSE(document.isModified());

    // A notFound location says that the pane does not know what changed, so the edit is worked out
    // by comparing the old text with the new.
    EXPECT_TRUE(document.applyDisplayEdit(QStringLiteral("a\nb\nc"), UnitRange{UnitRange::notFound, 0}, 0));
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"a", "b", "c"}));
    expectConsistent(document);

    // A pasted CR LF is folded to one unit, so the pane's range no longer fits
    // the kept text; the edit is recovered from the texts instead.
    CompareDocument pasted;
    show(pasted, {"ab", "cd"});
    // The pane reports 4 inserted units, "x\r\ny", but only 3 remain after folding: the text grows
    // from 5 units to 8 and not to 9.
    EXPECT_TRUE(pasted.applyDisplayEdit(QStringLiteral("abx\r\ny\ncd"), UnitRange{2, 4}, 4));
    EXPECT_EQ(pasted.sourceLines().toStringList(), strings({"abx", "y", "cd"}));
    expectConsistent(pasted);

    // Refused although the text differs. A negative location is not treated like notFound, which
    // asks for the edit to be worked out.
    EXPECT_FALSE(document.applyDisplayEdit(QStringLiteral("zz"), UnitRange{-1, 2}, -3));

    // Ranges that cannot describe the change: a row before the real one (the
    // text after the named rows would not line up) and a negative length.
    const struct {
        const char* name;
        // The real change is the "X" at offset 4, in the second row. {0, 1} names the first row
        // instead, and {4, -3} starts in the right place but has no possible length.
        UnitRange range;
    } untrusted[] = {{"wrong row", {0, 1}}, {"negative length", {4, -3}}};
    for (const auto& c : untrusted) {
        CompareDocument shifted;
        show(shifted, {"ab", "cd", "ef"});
        EXPECT_TRUE(shifted.applyDisplayEdit(QStringLiteral("ab\ncXd\nef"), c.range, 1)) << c.name;
        EXPECT_EQ(shifted.sourceLines().toStringList(), strings({"ab", "cXd", "ef"})) << c.name;
        expectConsistent(shifted);
    }
}

TEST(CompareDocumentEditing, RandomEditsKeepDisplayRowMapAndSourceInStep)
{
    // A fixed seed repeats the same edits on each run, so a failure can be found again by its
    // round and step.
    QRandomGenerator random(9);
    // Chosen for the awkward cases: line feeds alone, a paste of many rows, nothing at all, a
    // combining mark, a surrogate pair, and separators (U+2028, U+0085) that must stay inside a
    // row.
    const QString pieces[] = {QStringLiteral("a"), QStringLiteral("bc"), QStringLiteral("\n"), QStringLiteral("\n\n"),
                              QStringLiteral("x\ny"), QStringLiteral("\u2028"), QString(),
                              QStringLiteral("p\n").repeated(12), QStringLiteral("e\u0301\U0001F600\u0085")};
    for (int round = 0; round < 40; ++round) {
        CompareDocument document;
        show(document, {"one", nullptr, "two", nullptr, nullptr, "three", nullptr});
        for (int step = 0; step < 60; ++step) {
            const QString before = document.displayText();
            // bounded() excludes its upper limit, so the + 1 allows a position at the very end.
            // Positions count UTF-16 units and may fall inside a surrogate pair.
            const qsizetype at = random.bounded(before.size() + 1);
            // Removes from 0 to 30 units, but no more than follow the position.
            const qsizetype removed = random.bounded(std::min<qsizetype>(before.size() - at, 30) + 1);
            const QString inserted = pieces[random.bounded(int(std::size(pieces)))];
            QString expected = before;
            expected.replace(at, removed, inserted);
            // About one edit in five withholds its range, so that working out the change and
            // trusting the pane's range take turns on the same document.
            const bool unknownRange = random.bounded(5) == 0;
            const bool changed = unknownRange
                                     ? document.applyDisplayEdit(expected, UnitRange{UnitRange::notFound, 0}, 0)
                                     : type(document, at, removed, inserted);
            // An edit may change nothing, for example when no units are removed and the empty
            // piece is inserted. It must then be refused.
            ASSERT_EQ(changed, expected != before);
            ASSERT_EQ(document.displayText(), expected) << "round " << round << " step " << step;
            ASSERT_NO_FATAL_FAILURE(expectConsistent(document)) << "round " << round << " step " << step;
        }
    }
}

TEST(CompareDocumentEditing, ReplacementsAreUndoneOneByOneUpToTheDepth)
{
    CompareDocument document;
    show(document, {"start"});
    // Each replacement is an undo step of its own, without a burst around it. The 101 steps are
    // one more than the history holds.
    for (int i = 1; i <= 101; ++i)
        document.replaceSourceLines({0, 1}, {QStringLiteral("v%1").arg(i)});
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"v101"}));
    EXPECT_EQ(document.undoDepthForTesting(), 100);
    // The first step, from "start" to "v1", has been dropped. 100 undos therefore lead from v101
    // back to v1 and no further.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(document.undo()) << i;
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"v1"})) << "the oldest step was dropped";
    EXPECT_FALSE(document.undo());
    EXPECT_TRUE(document.canRedo());
    EXPECT_TRUE(document.redo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"v2"}));
}

TEST(CompareDocumentEditing, ReplacingSourceLinesClampsAndShowsSourceOrder)
{
    CompareDocument document;
    show(document, {"a", nullptr, "b"});
    // The range is half-open and counts source lines, not rows. The end 9 is clamped to 2, so only
    // "b" is replaced.
    document.replaceSourceLines({1, 9}, {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"a", "x", "y"}));
    // No diff is passed along, so the source lines are shown one after another and the old filler
    // is gone.
    EXPECT_EQ(document.rowMap(), (CompareDocument::RowMap{0, 1, 2}));
    // Clamped at both ends, this covers all the lines and puts nothing in their place.
    document.replaceSourceLines({-5, 99}, {});
    EXPECT_TRUE(document.isEmpty());
    // With no source lines left, the one row still shown is a filler, so the document counts as
    // empty and not as having one empty line.
    EXPECT_EQ(document.rowMap(), CompareDocument::RowMap{filler});
    EXPECT_EQ(document.serializedText(), u"");
    expectConsistent(document);
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"a", "x", "y"}));
}

TEST(CompareDocumentEditing, AnAlignedReplacementLaysTheSideOutOnceAndUndoesInOneStep)
{
    CompareDocument document;
    show(document, {"a", nullptr, "b"});
    const QString before = document.displayText();
    // Left "a", "b" against right "a", "x", "y", "b": the filler becomes "x", "y".
    DiffResult aligned;
    // The diff describes the side as it will be after the replacement, so it has four rows
    // although the document has two lines at this point.
    aligned.rows = {DiffRow{DiffKind::equal, 0, 0, std::nullopt}, DiffRow{DiffKind::equal, 1, 1, std::nullopt},
                    DiffRow{DiffKind::equal, 2, 2, std::nullopt}, DiffRow{DiffKind::equal, 3, 3, std::nullopt}};
    document.replaceSourceLines({1, 1}, {QStringLiteral("x"), QStringLiteral("y")}, aligned, DiffSide::left);
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"a", "x", "y", "b"}));
    EXPECT_EQ(document.displayText(), u"a\nx\ny\nb");
    EXPECT_EQ(document.rowMap(), (CompareDocument::RowMap{0, 1, 2, 3}));
    EXPECT_TRUE(document.isModified());
    ASSERT_NO_FATAL_FAILURE(expectConsistent(document));
    ASSERT_TRUE(document.undo());
    // The display is compared as well as the source, because undo has to bring back the filler row
    // and not just the lines. One undo must cover both the new lines and the new layout.
    EXPECT_EQ(document.displayText(), before);
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"a", "b"}));
}

TEST(CompareDocumentEditing, TheDiffShownIsLaidOutAgainOnlyAfterAChange)
{
    CompareDocument document;
    show(document, {"a", nullptr, "b"});
    // A copy, so it still holds the diff as shown after the typing below has changed the document.
    const DiffResult shown = document.diff();
    // The same diff for the same side is already laid out, so the call reports that it did
    // nothing.
    EXPECT_FALSE(document.applyDiff(shown, DiffSide::left));
    // Typing into the filler makes it a line of its own; the same diff then
    // puts the filler back.
    ASSERT_TRUE(type(document, 2, 0, QStringLiteral("x")));
    EXPECT_EQ(document.rowMap(), (CompareDocument::RowMap{0, 1, 2}));
    EXPECT_TRUE(document.applyDiff(shown, DiffSide::left));
    EXPECT_EQ(document.rowMap(), (CompareDocument::RowMap{0, filler, 1}));
    EXPECT_TRUE(document.applyDiff(shown, DiffSide::right)) << "the other side's view of it is another layout";
}

TEST(CompareDocumentEditing, BurstsBecomeSingleUndoSteps)
{
    CompareDocument document;
    show(document, {"ab"});
    int restored = 0;
    // Counts restores; undo and redo are each expected to call it once.
    document.onRestore = [&restored] { ++restored; };

    // Edits between beginEditBurst() and endEditBurst() are gathered into one undo step, which is
    // only kept if the text changed.
    document.beginEditBurst();
    EXPECT_TRUE(document.canUndo()) << "an open burst can be undone";
    document.endEditBurst();
    EXPECT_FALSE(document.canUndo()) << "a burst without a change leaves no step";

    document.beginEditBurst();
    // The offsets move on by one because each letter goes in behind the one before: "ab", "abc",
    // "abcd", "abcde".
    type(document, 2, 0, QStringLiteral("c"));
    type(document, 3, 0, QStringLiteral("d"));
    type(document, 4, 0, QStringLiteral("e"));
    document.endEditBurst();
    EXPECT_EQ(document.undoDepthForTesting(), 1);
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"ab"}));
    EXPECT_EQ(document.displayText(), u"ab");
    EXPECT_TRUE(document.redo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"abcde"}));
    // One undo and one redo so far. Typing and closing a burst must not count as restores.
    EXPECT_EQ(restored, 2);

    // Undo closes an open burst that changed the text and undoes it at once.
    document.beginEditBurst();
    type(document, 0, 0, QStringLiteral("z"));
    // The burst is still open here, as endEditBurst() has not been called.
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"abcde"}));

    // A new changing burst after an undo empties the redo stack.
    ASSERT_TRUE(document.canRedo());
    document.beginEditBurst();
    // The change is what matters here: it makes a history in which the undone "z" no longer has a
    // place.
    type(document, 0, 0, QStringLiteral("q"));
    document.endEditBurst();
    EXPECT_FALSE(document.canRedo());
    EXPECT_FALSE(document.redo());
}

// Whatever the step (typing, a copied hunk), a side is modified exactly when its
// lines differ from the file's, also across undo and redo past a save.
TEST(CompareDocumentEditing, UndoAndRedoPastASaveLeaveTheSideModifiedWhenItDiffersFromTheFile)
{
    CompareDocument document;
    show(document, {"a"});
    // The first step, typed, leads from "a" to "ab"; the replacement below is the second and leads
    // to "hunk".
    document.beginEditBurst();
    type(document, 1, 0, QStringLiteral("b"));
    document.endEditBurst();
    document.replaceSourceLines({0, 1}, {QStringLiteral("hunk")});
    // From here on "hunk" is what the file holds, and the undo history stays usable across the
    // save.
    document.markSaved(*document.file());
    EXPECT_FALSE(document.isModified());

    EXPECT_TRUE(document.undo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"ab"}));
    EXPECT_TRUE(document.isModified()) << "the copied hunk that was saved is gone again";
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"a"}));
    EXPECT_TRUE(document.isModified()) << "the snapshot from loading differs from what was saved";
    // Two steps forward again, over "ab" to "hunk". The side then matches the saved lines and is
    // unmodified, although it got there by redo.
    EXPECT_TRUE(document.redo());
    EXPECT_TRUE(document.redo());
    EXPECT_EQ(document.sourceLines().toStringList(), strings({"hunk"}));
    EXPECT_FALSE(document.isModified());

    // Loading drops the history and any open burst.
    document.beginEditBurst();
    document.load(*document.file());
    // An open burst alone would make canUndo() true, so this shows that loading closed the burst
    // as well as emptying the history.
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.canRedo());
}
