#pragma once

#include <QtGlobal>

// One step of an edit script between two sequences. Indices are positions in
// the whole left (`left`) or right (`right`) sequence; the one a step does not
// use is -1.
struct EditOp {
    enum class Kind { equal, delete_, insert };

    Kind kind = Kind::equal;
    qsizetype left = -1;
    qsizetype right = -1;

    // Left element `l` matches right element `r`.
    static constexpr EditOp equal(qsizetype l, qsizetype r) { return EditOp{Kind::equal, l, r}; }
    // Left element `l` has no partner.
    static constexpr EditOp deletion(qsizetype l) { return EditOp{Kind::delete_, l, -1}; }
    // Right element `r` has no partner.
    static constexpr EditOp insert(qsizetype r) { return EditOp{Kind::insert, -1, r}; }

    friend constexpr bool operator==(const EditOp&, const EditOp&) = default;
};
