/*
 * Keeps the current text as a snapshot around a rope and describes each edit by a TextChange in
 * offsets and line breaks. An edit has its range checked, its line ends normalised and its change
 * measured against the old rope before the new one is installed, because removed line breaks can
 * be counted only in the old text. Positions move next, then the observers are told, then the
 * signal fires. Inside a transaction the changes are merged into one pending span instead, and
 * closing the outermost level announces it.
 */
#include "TextStorage.h"

#include <Platform/Foundation/Dispatch.h>

#include <algorithm>
#include <utility>

namespace Platform {

namespace {

// Flat copies from this many UTF-16 units on are let go on the pool.
constexpr qsizetype flatCopyReleasedAside = 1 << 20;

} // namespace

TextStorage::TextStorage(QObject* parent)
    : QObject(parent)
{
}

TextStorage::TextStorage(QString text, QObject* parent)
    : QObject(parent)
{
    setText(std::move(text));
}

TextStorage::~TextStorage()
{
    // A position may outlive the storage, so none may keep pointing at it.
    for (MovingPosition* position : m_positions)
        position->m_storage = nullptr;
}

QString TextStorage::normalizedLineEnds(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    // Pairs go first; turning each CR into LF straight away would make two line ends out of one CR
    // LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

const QString& TextStorage::text() const
{
    // The caller gets a reference to the kept copy, so what it refers to changes with the next
    // edit.
    if (!m_flatCopyValid) {
        m_flatCopy = m_current.text();
        m_flatCopyValid = true;
    }
    return m_flatCopy;
}

Result<TextChange> TextStorage::replace(TextRange range, const QString& replacement)
{
    // A range may end, or an empty one stand, exactly at the end of the text; that is how text is
    // appended.
    if (!range.isValid() || range.end() > length())
        return failure(QStringLiteral("TextStorage"), 1,
                       QStringLiteral("range %1+%2 outside a text of %3 units")
                           .arg(range.location).arg(range.length).arg(length()));
    const QString inserted = normalizedLineEnds(replacement);
    TextChange change;
    change.location = range.location;
    change.removedLength = range.length;
    change.insertedLength = inserted.size();
    // An edit that neither removes nor inserts leaves the revision alone and tells nobody.
    if (range.isEmpty() && inserted.isEmpty())
        return change;

    const TextRope& rope = m_current.rope();
    change.firstLine = rope.lineBreaksBefore(range.location);
    // In "a\nb\nc" the range 1+2 has no LF before its start and one before its end, so it removes
    // one line break.
    change.removedLineBreaks = range.isEmpty() ? 0 : rope.lineBreaksBefore(range.end()) - change.firstLine;
    change.insertedLineBreaks = inserted.count(u'\n');
    commit(rope.replaced(range.location, range.length, inserted), change);
    return change;
}

void TextStorage::setText(QString text)
{
    setText(TextRope(normalizedLineEnds(std::move(text))));
}

void TextStorage::setText(TextRope rope)
{
    // The old text counts as wholly removed and the new one as wholly inserted, even when they are
    // equal, so the revision rises and everyone is told.
    TextChange change;
    change.location = 0;
    change.removedLength = length();
    change.removedLineBreaks = lineCount() - 1;
    change.insertedLength = rope.length();
    change.insertedLineBreaks = rope.lineBreakCount();
    commit(std::move(rope), change);
}

Result<std::vector<TextChange>> TextStorage::replaceMany(std::span<const Edit> edits)
{
    qsizetype previousEnd = 0;
    // All ranges are checked before anything changes, so one bad range leaves the whole text as it
    // was. Ranges may touch: a start equal to the previous end passes.
    for (const Edit& edit : edits) {
        if (!edit.range.isValid() || edit.range.location < previousEnd || edit.range.end() > length())
            return failure(QStringLiteral("TextStorage"), 1,
                           QStringLiteral("range %1+%2 out of order or outside a text of %3 units")
                               .arg(edit.range.location).arg(edit.range.length).arg(length()));
        previousEnd = edit.range.end();
    }
    const TextRope& rope = m_current.rope();
    // The edits in the coordinates of the text as it is now.
    std::vector<TextChange> original;
    // Runs parallel to `original`: an edit that changes nothing goes into neither, so one index
    // serves both.
    std::vector<QString> texts;
    original.reserve(edits.size());
    texts.reserve(edits.size());
    for (const Edit& edit : edits) {
        QString inserted = normalizedLineEnds(edit.text);
        if (edit.range.isEmpty() && inserted.isEmpty())
            continue;
        TextChange change;
        change.location = edit.range.location;
        change.removedLength = edit.range.length;
        change.insertedLength = inserted.size();
        change.firstLine = rope.lineBreaksBefore(change.location);
        change.removedLineBreaks =
            edit.range.isEmpty() ? 0 : rope.lineBreaksBefore(edit.range.end()) - change.firstLine;
        change.insertedLineBreaks = inserted.count(u'\n');
        original.push_back(change);
        texts.push_back(std::move(inserted));
    }
    if (original.empty())
        return std::vector<TextChange>{};

    // deltaBefore[k], lineDeltaBefore[k]: what the edits before the k-th add.
    std::vector<qsizetype> deltaBefore(original.size() + 1, 0);
    std::vector<qsizetype> lineDeltaBefore(original.size() + 1, 0);
    // Replacing 2+1 by three units and deleting 10+4 gives deltas of 2 and -4, so deltaBefore
    // becomes 0, 2, -2.
    for (std::size_t k = 0; k < original.size(); ++k) {
        deltaBefore[k + 1] = deltaBefore[k] + original[k].delta();
        lineDeltaBefore[k + 1] = lineDeltaBefore[k] + original[k].lineDelta();
    }
    // One change from the start of the first edit to the end of the last; untouched text in
    // between counts as both removed and inserted. The two edits above give location 2, 12 units
    // removed and 10 inserted.
    TextChange covering;
    covering.location = original.front().location;
    covering.removedLength = original.back().location + original.back().removedLength - covering.location;
    covering.insertedLength = covering.removedLength + deltaBefore.back();
    covering.firstLine = original.front().firstLine;
    covering.removedLineBreaks = original.back().firstLine + original.back().removedLineBreaks - covering.firstLine;
    covering.insertedLineBreaks = covering.removedLineBreaks + lineDeltaBefore.back();

    // Has to run while the old rope is still installed, as the merging counts line breaks in it.
    if (isEditing())
        accumulate(covering);
    // A few edits cost less as edits of the tree than as one pass over its chunks.
    constexpr std::size_t kPassFrom = 16;
    TextRope next;
    if (original.size() < kPassFrom) {
        next = rope;
        // Going from the back leaves the offsets of the edits still to come valid, with no
        // shifting.
        for (std::size_t k = original.size(); k-- > 0;)
            next = next.replaced(original[k].location, original[k].removedLength, texts[k]);
    } else {
        std::vector<TextRope::Replacement> replacements;
        replacements.reserve(original.size());
        for (std::size_t k = 0; k < original.size(); ++k)
            replacements.push_back(TextRope::Replacement{original[k].location, original[k].removedLength, texts[k]});
        // The pass takes the storage's own hold on the text with it.
        TextRope old = rope;
        // `rope` refers into m_current and is empty from here on, so the text is reached through
        // `old`. The revision is kept, because install() adds the one step for the whole batch.
        m_current = TextSnapshot(TextRope(), m_current.revision());
        next = std::move(old).replacedMany(replacements);
    }
    install(std::move(next));
    // Each position as the edits made one by one, back to front, would move it:
    // edits after it leave it alone, and once it lies beyond an edit's end,
    // every edit before that one only shifts it.
    for (MovingPosition* position : m_positions) {
        const qsizetype offset = position->m_offset;
        // Finds the first edit that starts beyond the position; the ones before index k start at
        // or before it and may move it.
        auto k = std::size_t(std::upper_bound(original.begin(), original.end(), offset,
                                              [](qsizetype at, const TextChange& change) {
                                                  return at < change.location;
                                              })
                             - original.begin());
        qsizetype moved = offset;
        for (; k > 0; --k) {
            const TextChange& change = original[k - 1];
            // The comparison is strict, so a position exactly at an edit's end still goes through
            // mapOffset, which takes its insertion setting into account. With the edits above, a
            // position at 20 lies beyond 14 and moves by deltaBefore[2] to 18.
            if (moved > change.location + change.removedLength) {
                moved += deltaBefore[k];
                break;
            }
            moved = change.mapOffset(moved, position->m_insertion);
        }
        position->m_offset = moved;
    }
    std::vector<TextChange> changes = std::move(original);
    // Moves each change into the coordinates left by the edits before it, as if they had been made
    // front to back; the deletion at 10 is reported at 12.
    for (std::size_t k = 0; k < changes.size(); ++k) {
        changes[k].location += deltaBefore[k];
        changes[k].firstLine += lineDeltaBefore[k];
    }
    // A copy: an observer may remove itself (or another) while being told.
    const auto observers = m_observers;
    // The storage already holds the final text when the first of these changes is told, so an
    // observer that reads it sees the later edits too.
    for (const TextChange& change : changes) {
        for (const auto& [id, observer] : observers)
            observer(change);
    }
    if (!isEditing())
        announce(covering);
    return changes;
}

// Every new text comes through here, which keeps the revision rising by one and the flat copy from
// outliving the text it was made from. It tells nobody; the callers do that afterwards.
void TextStorage::install(TextRope rope)
{
    m_current = TextSnapshot(std::move(rope), m_current.revision() + 1);
    if (m_flatCopy.capacity() >= flatCopyReleasedAside) {
        // Unmapping the copy of a long text took milliseconds of the keystroke
        // that made it stale; the pool gives it back instead.
        Dispatch::globalAsync([stale = std::exchange(m_flatCopy, QString())]() mutable { stale = QString(); });
    } else {
        m_flatCopy.clear();
        m_flatCopy.squeeze();
    }
    m_flatCopyValid = false;
}

void TextStorage::commit(TextRope rope, const TextChange& change)
{
    // Comes before install() because the offsets of `change` refer to the text it is about to
    // replace.
    if (isEditing())
        accumulate(change);
    install(std::move(rope));
    for (MovingPosition* position : m_positions)
        position->m_offset = change.mapOffset(position->m_offset, position->m_insertion);

    // A copy: an observer may remove itself (or another) while being told.
    const auto observers = m_observers;
    for (const auto& [id, observer] : observers)
        observer(change);
    if (!isEditing())
        announce(change);
}

void TextStorage::beginEditing()
{
    ++m_editingLevel;
}

void TextStorage::endEditing()
{
    Q_ASSERT(m_editingLevel > 0);
    // An end without a begin stops at the assertion in debug builds and otherwise returns with the
    // level still at zero.
    if (m_editingLevel <= 0 || --m_editingLevel > 0)
        return;
    if (!m_pending)
        return;
    // The pending span is taken out before the announcement, so a slot that opens a transaction of
    // its own starts with none.
    TextChange change = *m_pending;
    m_pending.reset();
    // accumulate() keeps only the removed side and the end up to date; the inserted side is
    // measured here in the final text. Text before the location was not touched, so the first line
    // can be counted now as well.
    change.insertedLength = m_pendingEnd - change.location;
    change.firstLine = lineForOffset(change.location);
    change.insertedLineBreaks = lineForOffset(m_pendingEnd) - change.firstLine;
    announce(change);
}

// Widens the pending span to take in `change`, whose offsets refer to the text just before it. The
// removed side stays in terms of the text at the start of the transaction, while the end follows
// the current text.
void TextStorage::accumulate(const TextChange& change)
{
    const qsizetype changeEnd = change.location + change.removedLength;
    if (!m_pending) {
        m_pending = change;
        m_pendingEnd = changeEnd + change.delta();
        return;
    }
    // Text the transaction had not touched yet joins the covered span unchanged.
    TextChange& pending = *m_pending;
    const qsizetype start = std::min(pending.location, change.location);
    const qsizetype end = std::max(m_pendingEnd, changeEnd);
    const TextRope& rope = m_current.rope();
    const auto lineBreaksIn = [&rope](qsizetype from, qsizetype to) {
        return from == to ? 0 : rope.lineBreaksBefore(to) - rope.lineBreaksBefore(from);
    };
    // Say the span starts at 10, stands for 2 old units and now ends at 15. Replacing 4+3 by one
    // unit adds the 6 untouched units before it: location 4, 8 units removed, end 15 - 2 = 13.
    pending.removedLength += (pending.location - start) + (end - m_pendingEnd);
    pending.removedLineBreaks += lineBreaksIn(start, pending.location) + lineBreaksIn(m_pendingEnd, end);
    pending.location = start;
    m_pendingEnd = end + change.delta();
}

void TextStorage::announce(const TextChange& change)
{
    Q_EMIT textChanged(change);
}

int TextStorage::addLayoutObserver(LayoutObserver observer)
{
    // Ids count up and are not handed out again, so removing the same one twice does nothing the
    // second time.
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void TextStorage::removeLayoutObserver(int id)
{
    std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

void TextStorage::registerPosition(MovingPosition* position)
{
    // The position remembers its index, which spares unregisterPosition() a search; whoever
    // reorders the vector must update it.
    position->m_slot = m_positions.size();
    m_positions.push_back(position);
}

void TextStorage::unregisterPosition(MovingPosition* position)
{
    // Swap-remove keeps unregistering O(1).
    const std::size_t slot = position->m_slot;
    // For the last position both assignments hit its own slot and the pop alone removes it.
    m_positions[slot] = m_positions.back();
    m_positions[slot]->m_slot = slot;
    m_positions.pop_back();
}

} // namespace Platform
