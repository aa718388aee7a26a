#pragma once

#include <tree_sitter/api.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Where the top-level nodes of `newTree` differ from those of `oldTree`, the
// tree it was parsed from after ts_tree_edit (so the nodes an edit left alone
// lie at the same bytes in both): the bytes [*start, *end) of the new tree
// from the first top-level node that is not the old node at its place to the
// last; *start == *end when every one is. One pass over both lists of
// top-level nodes, with no more than a look at each: tree-sitter's changed
// ranges take as long as a good part of the parse itself on a text of
// thousands of them. False when the trees are not of one grammar or memory
// runs out.
bool korvexTopLevelChanges(const TSTree* oldTree, const TSTree* newTree, uint32_t* start, uint32_t* end);

#ifdef __cplusplus
}
#endif
