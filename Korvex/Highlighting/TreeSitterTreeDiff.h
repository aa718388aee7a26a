#pragma once

#include <tree_sitter/api.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The top-level nodes of a tree and their places, seen through the invisible
// nodes that hold a long list of repeated nodes as a balanced tree; null when
// memory runs out. Read-only on the tree: two may be taken at once.
typedef struct KorvexTopLevel KorvexTopLevel;
KorvexTopLevel* korvexTopLevelNodes(const TSTree* tree);
void korvexTopLevelFree(KorvexTopLevel* nodes);

// Where the top-level nodes of `newTree` differ from those of `oldTree`, the
// tree it was parsed from after ts_tree_edit (so the nodes an edit left alone
// lie at the same bytes in both), given the two trees' top-level nodes: the
// bytes [*start, *end) of the new tree from the first top-level node that is
// not the old node at its place to the last; *start == *end when every one
// is. One pass over both lists, with no more than a look at each node:
// tree-sitter's changed ranges take as long as a good part of the parse itself
// on a text of thousands of top-level nodes. False when the trees are not of
// one grammar or a list is missing.
bool korvexTopLevelChanges(const TSTree* oldTree, const KorvexTopLevel* oldNodes, const TSTree* newTree,
                           const KorvexTopLevel* newNodes, uint32_t* start, uint32_t* end);

#ifdef __cplusplus
}
#endif
