#include "TextStorage.h"

#include <Platform/Foundation/Dispatch.h>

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
    for (MovingPosition* position : m_positions)
        position->m_storage = nullptr;
}

QString TextStorage::normalizedLineEnds(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

const QString& TextStorage::text() const
{
    if (!m_flatCopyValid) {
        m_flatCopy = m_current.text();
        m_flatCopyValid = true;
    }
    return m_flatCopy;
}

Result<TextChange> TextStorage::replace(TextRange range, const QString& replacement)
{
    if (!range.isValid() || range.end() > length())
        return failure(QStringLiteral("TextStorage"), 1,
                       QStringLiteral("range %1+%2 outside a text of %3 units")
                           .arg(range.location).arg(range.length).arg(length()));
    const QString inserted = normalizedLineEnds(replacement);
    TextChange change;
    change.location = range.location;
    change.removedLength = range.length;
    change.insertedLength = inserted.size();
    if (range.isEmpty() && inserted.isEmpty())
        return change;

    const TextRope& rope = m_current.rope();
    change.firstLine = rope.lineBreaksBefore(range.location);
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
    TextChange change;
    change.location = 0;
    change.removedLength = length();
    change.removedLineBreaks = lineCount() - 1;
    change.insertedLength = rope.length();
    change.insertedLineBreaks = rope.lineBreakCount();
    commit(std::move(rope), change);
}

void TextStorage::commit(TextRope rope, const TextChange& change)
{
    if (isEditing())
        accumulate(change);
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
    if (m_editingLevel <= 0 || --m_editingLevel > 0)
        return;
    if (!m_pending)
        return;
    TextChange change = *m_pending;
    m_pending.reset();
    change.insertedLength = m_pendingEnd - change.location;
    change.firstLine = lineForOffset(change.location);
    change.insertedLineBreaks = lineForOffset(m_pendingEnd) - change.firstLine;
    announce(change);
}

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
    position->m_slot = m_positions.size();
    m_positions.push_back(position);
}

void TextStorage::unregisterPosition(MovingPosition* position)
{
    // Swap-remove keeps unregistering O(1).
    const std::size_t slot = position->m_slot;
    m_positions[slot] = m_positions.back();
    m_positions[slot]->m_slot = slot;
    m_positions.pop_back();
}

} // namespace Platform
