#pragma once

#include "TextChange.h"

namespace Platform {

class TextStorage;

// An offset the storage keeps in step with every edit, so that carets, marks
// and highlights need not follow edits themselves. Registered with its storage
// while both live; a storage destroyed first leaves the position detached at
// its last offset. Movable, not copyable. Use on the storage's thread only.
class MovingPosition {
public:
    using Insertion = TextChange::Insertion;

    MovingPosition() = default;
    MovingPosition(TextStorage& storage, qsizetype offset, Insertion insertion = Insertion::StaysBefore);
    ~MovingPosition();
    MovingPosition(MovingPosition&& other) noexcept;
    MovingPosition& operator=(MovingPosition&& other) noexcept;
    MovingPosition(const MovingPosition&) = delete;
    MovingPosition& operator=(const MovingPosition&) = delete;

    qsizetype offset() const { return m_offset; }
    // Clamped to the text.
    void setOffset(qsizetype offset);
    Insertion insertion() const { return m_insertion; }
    TextStorage* storage() const { return m_storage; }

private:
    friend class TextStorage;
    void detach();

    TextStorage* m_storage = nullptr;
    qsizetype m_offset = 0;
    Insertion m_insertion = Insertion::StaysBefore;
    std::size_t m_slot = 0; // index in the storage's table
};

// A range whose ends move with the text. `Exclusive` leaves text inserted at
// either edge outside the range; `Expand` takes it in. An edit that removes
// the whole range leaves it empty at the edit's start.
class MovingRange {
public:
    enum class Edges { Exclusive, Expand };

    MovingRange() = default;
    MovingRange(TextStorage& storage, TextRange range, Edges edges = Edges::Exclusive);

    TextRange range() const;
    void setRange(TextRange range);
    TextStorage* storage() const { return m_start.storage(); }

private:
    MovingPosition m_start;
    MovingPosition m_end;
};

} // namespace Platform
