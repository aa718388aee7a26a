/*
 * Ties offsets to a storage through a table of pointers to the positions themselves. A position
 * registers on construction and unregisters on destruction, and a move redirects its table slot to
 * the new address. MovingRange is built from two such positions, whose insertion rules decide
 * whether text typed at an edge joins the range.
 */
#include "MovingPosition.h"

#include "TextStorage.h"

namespace Platform {

MovingPosition::MovingPosition(TextStorage& storage, qsizetype offset, Insertion insertion)
    : m_storage(&storage)
    , m_offset(std::clamp<qsizetype>(offset, 0, storage.length()))
    , m_insertion(insertion)
{
    storage.registerPosition(this);
}

MovingPosition::~MovingPosition()
{
    detach();
}

MovingPosition::MovingPosition(MovingPosition&& other) noexcept
{
    *this = std::move(other);
}

MovingPosition& MovingPosition::operator=(MovingPosition&& other) noexcept
{
    if (this == &other)
        return *this;
    // Gives up this object's own registration before taking over the other's slot. Without the
    // self-check above, a self-move would lose it.
    detach();
    m_storage = other.m_storage;
    m_offset = other.m_offset;
    m_insertion = other.m_insertion;
    m_slot = other.m_slot;
    if (m_storage)
        m_storage->m_positions[m_slot] = this;
    // The source must forget the storage, or its destructor would unregister the slot that now
    // belongs to this object.
    other.m_storage = nullptr;
    return *this;
}

void MovingPosition::setOffset(qsizetype offset)
{
    m_offset = m_storage ? std::clamp<qsizetype>(offset, 0, m_storage->length()) : offset;
}

void MovingPosition::detach()
{
    if (m_storage)
        m_storage->unregisterPosition(this);
    m_storage = nullptr;
}

// Inserting 2 units at offset 3 turns [3,7) into [5,9) with Exclusive and into [3,9) with Expand.
MovingRange::MovingRange(TextStorage& storage, TextRange range, Edges edges)
    : m_start(storage, range.location,
              edges == Edges::Expand ? MovingPosition::Insertion::StaysBefore : MovingPosition::Insertion::MovesAfter)
    , m_end(storage, range.end(),
            edges == Edges::Expand ? MovingPosition::Insertion::MovesAfter : MovingPosition::Insertion::StaysBefore)
{
}

TextRange MovingRange::range() const
{
    const qsizetype start = m_start.offset();
    // An empty Exclusive range can have its ends cross: inserting 2 units at 5 moves the start to
    // 7 while the end stays at 5. The length is then 0 instead of -2.
    return TextRange{start, std::max<qsizetype>(0, m_end.offset() - start)};
}

void MovingRange::setRange(TextRange range)
{
    m_start.setOffset(range.location);
    m_end.setOffset(range.end());
}

} // namespace Platform
