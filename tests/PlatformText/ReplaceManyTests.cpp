#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/Storage/MovingPosition.h>
#include <Platform/Text/Storage/TextStorage.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include "RandomText.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <memory>
#include <vector>

using Platform::MovingPosition;
using Platform::TextChange;
using Platform::TextRange;
using Platform::TextStorage;
using Platform::UndoableEdit;
using Platform::UndoManager;

namespace {

// Sorted, non-overlapping edits of a text of `length` units: insertions (several
// at one offset too), deletions across many chunks, replacements next to each
// other, edits at both ends of the text.
std::vector<TextStorage::Edit> randomEdits(QRandomGenerator& random, qsizetype length, int count)
{
    std::vector<TextStorage::Edit> edits;
    qsizetype at = 0;
    for (int i = 0; i < count && at <= length; ++i) {
        const int kind = random.bounded(6);
        const qsizetype gap = kind == 0 ? 0 : random.bounded(qint64(std::max<qsizetype>(1, 2 * length / count)));
        const qsizetype location = std::min(length, at + gap);
        const qsizetype room = length - location;
        qsizetype removed = 0;
        if (kind == 1)
            removed = std::min<qsizetype>(room, random.bounded(5000));  // across chunks
        else if (kind >= 3)
            removed = std::min<qsizetype>(room, random.bounded(8));
        const QString text = kind == 2 ? QString() : randomText(random, kind == 5 ? 3000 : 12);
        edits.push_back(TextStorage::Edit{TextRange{location, removed}, text});
        at = location + removed;
    }
    return edits;
}

QString randomDocument(QRandomGenerator& random, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += randomText(random, 200);
    return text;
}

// The same text and positions, for editing one edit at a time.
struct Twin {
    explicit Twin(const QString& text, const std::vector<qsizetype>& offsets)
        : storage(text)
    {
        for (const qsizetype offset : offsets) {
            positions.emplace_back(storage, offset, MovingPosition::Insertion::StaysBefore);
            positions.emplace_back(storage, offset, MovingPosition::Insertion::MovesAfter);
        }
    }
    TextStorage storage;
    std::vector<MovingPosition> positions;
};

// What a layout cache keeps: the length of every line, followed through the
// reported changes while reading the storage as it is when told.
struct LineLengthMirror {
    explicit LineLengthMirror(const TextStorage& storage)
    {
        for (qsizetype line = 0; line < storage.lineCount(); ++line)
            lengths.push_back(storage.lineContentRange(line).length);
    }
    void follow(const TextStorage& storage, const TextChange& change)
    {
        const auto first = lengths.begin() + change.firstLine;
        lengths.erase(first, first + change.removedLineBreaks + 1);
        std::vector<qsizetype> fresh;
        for (qsizetype line = change.firstLine; line <= change.firstLine + change.insertedLineBreaks; ++line)
            fresh.push_back(storage.lineContentRange(line).length);
        lengths.insert(lengths.begin() + change.firstLine, fresh.begin(), fresh.end());
    }
    std::vector<qsizetype> lengths;
};

// Edits made at once end where the same edits made one by one, back to front,
// end: the text, its lines, every position; a layout cache that follows the
// reported changes ends right, and the one announcement covers them all.
TEST(TextStorageReplaceMany, AgreesWithEditsMadeOneByOne)
{
    const struct {
        quint32 seed;
        qsizetype length;
        int edits;
        bool snapshotHeld;
    } cases[] = {
        {1, 5000, 10, false},    // a few edits: edits of the tree
        {2, 60000, 300, false},  // one pass, the text held by the storage alone
        {3, 60000, 300, true},   // one pass while a reader holds the old text
        {4, 200, 40, false},     // more edits than chunks
        {5, 0, 20, false},       // an empty text: insertions only
        {6, 30000, 2000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        QRandomGenerator random(c.seed);
        const QString original = randomDocument(random, c.length);
        const std::vector<TextStorage::Edit> edits = randomEdits(random, original.size(), c.edits);
        std::vector<qsizetype> offsets{0, original.size()};
        for (const auto& edit : edits) {
            offsets.push_back(edit.range.location);
            offsets.push_back(edit.range.end());
            offsets.push_back(std::min(original.size(), edit.range.end() + 1));
        }
        Twin once(original, offsets);
        Twin oneByOne(original, offsets);

        LineLengthMirror mirror(once.storage);
        once.storage.addLayoutObserver([&](const TextChange& change) { mirror.follow(once.storage, change); });
        std::vector<TextChange> announced;
        QObject::connect(&once.storage, &TextStorage::textChanged,
                         [&announced](const TextChange& change) { announced.push_back(change); });
        const Platform::TextSnapshot reader = c.snapshotHeld ? once.storage.snapshot() : Platform::TextSnapshot();

        const auto changes = once.storage.replaceMany(edits);
        ASSERT_TRUE(changes.has_value());
        for (auto it = edits.rbegin(); it != edits.rend(); ++it)
            ASSERT_TRUE(oneByOne.storage.replace(it->range, it->text));

        const QString expected = oneByOne.storage.text();
        ASSERT_EQ(once.storage.text(), expected);
        EXPECT_EQ(once.storage.lineCount(), oneByOne.storage.lineCount());
        for (qsizetype line = 0; line < expected.count(u'\n') + 1; line += 7)
            ASSERT_EQ(once.storage.lineStart(line), oneByOne.storage.lineStart(line)) << "line " << line;
        EXPECT_TRUE(once.storage.snapshot().rope().isBalancedForTesting());
        for (std::size_t i = 0; i < once.positions.size(); ++i)
            ASSERT_EQ(once.positions[i].offset(), oneByOne.positions[i].offset()) << "position " << i;

        std::vector<qsizetype> lengths;
        for (qsizetype line = 0; line < once.storage.lineCount(); ++line)
            lengths.push_back(once.storage.lineContentRange(line).length);
        EXPECT_EQ(mirror.lengths, lengths);

        if (c.snapshotHeld)
            EXPECT_EQ(reader.text(), original);
        if (changes->empty())
            continue;
        ASSERT_EQ(announced.size(), 1u);
        const TextChange& all = announced.front();
        EXPECT_EQ(original.left(all.location) + expected.mid(all.location, all.insertedLength)
                      + original.mid(all.location + all.removedLength),
                  expected);
        EXPECT_EQ(all.firstLine, original.left(all.location).count(u'\n'));
        EXPECT_EQ(all.removedLineBreaks, original.mid(all.location, all.removedLength).count(u'\n'));
        EXPECT_EQ(all.insertedLineBreaks, expected.mid(all.location, all.insertedLength).count(u'\n'));
    }
}

TEST(TextStorageReplaceMany, RefusesRangesOutOfOrderOrOutsideAndChangesNothing)
{
    TextStorage storage(QStringLiteral("abcdef"));
    const std::vector<std::vector<TextStorage::Edit>> refused{
        {{TextRange{0, 3}, QStringLiteral("x")}, {TextRange{2, 2}, QStringLiteral("y")}},
        {{TextRange{4, 0}, QStringLiteral("x")}, {TextRange{1, 0}, QStringLiteral("y")}},
        {{TextRange{0, 1}, QStringLiteral("x")}, {TextRange{5, 4}, QStringLiteral("y")}},
    };
    for (const auto& edits : refused) {
        EXPECT_FALSE(storage.replaceMany(edits).has_value());
        EXPECT_EQ(storage.text(), QStringLiteral("abcdef"));
    }
}

// Undo and redo of many edits give back the exact text and put the positions
// back, whether or not a reader still holds the text being replaced.
TEST(UndoableEditMany, UndoRestoresTheTextAndRedoRepeatsIt)
{
    for (const bool snapshotHeld : {false, true}) {
        SCOPED_TRACE(snapshotHeld);
        QRandomGenerator random(42);
        const QString original = randomDocument(random, 50000) + QStringLiteral("\r\nend\r");
        auto storage = std::make_shared<TextStorage>(original);
        const QString normalized = storage->text();
        std::vector<UndoableEdit::Edit> edits = randomEdits(random, storage->length(), 500);
        edits.push_back(UndoableEdit::Edit{TextRange{storage->length(), 0}, QStringLiteral("a\r\nb")});
        MovingPosition caret(*storage, edits[3].range.end());
        const qsizetype caretBefore = caret.offset();
        UndoManager history;
        const Platform::TextSnapshot reader = snapshotHeld ? storage->snapshot() : Platform::TextSnapshot();

        ASSERT_EQ(UndoableEdit::replaceMany(storage, &history, edits), qsizetype(edits.size()));
        const QString replaced = storage->text();
        EXPECT_TRUE(replaced.endsWith(QStringLiteral("a\nb")));
        EXPECT_EQ(history.undoCount(), 1);
        history.undo();
        EXPECT_EQ(storage->text(), normalized);
        EXPECT_EQ(caret.offset(), caretBefore);
        EXPECT_FALSE(storage->isEditing());
        history.redo();
        EXPECT_EQ(storage->text(), replaced);
        history.undo();
        EXPECT_EQ(storage->text(), normalized);
        EXPECT_EQ(history.undoCount(), 0);
    }
}

} // namespace
