#pragma once

#include <QtGlobal>

#include <cstdint>

// One step of an edit script between two sequences. Indices are positions in
// the whole left (`left`) or right (`right`) sequence; the one a step does not
// use is -1. Sequences are shorter than 2^31 elements (a text of that many
// lines would not fit in memory beside its line table): a long comparison's
// script holds a step per line, so a step is kept to twelve bytes.
struct EditOp {
    enum class Kind : std::uint8_t { equal, delete_, insert };

    Kind kind = Kind::equal;
    std::int32_t left = -1;
    std::int32_t right = -1;

    // Left element `l` matches right element `r`.
    static constexpr EditOp equal(qsizetype l, qsizetype r)
    {
        return EditOp{Kind::equal, std::int32_t(l), std::int32_t(r)};
    }
    // Left element `l` has no partner.
    static constexpr EditOp deletion(qsizetype l) { return EditOp{Kind::delete_, std::int32_t(l), -1}; }
    // Right element `r` has no partner.
    static constexpr EditOp insert(qsizetype r) { return EditOp{Kind::insert, -1, std::int32_t(r)}; }

    friend constexpr bool operator==(const EditOp&, const EditOp&) = default;
};
