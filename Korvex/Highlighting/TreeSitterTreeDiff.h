#pragma once

#include <tree_sitter/api.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The top-level nodes of a tree and their places, seen through the invisible
// nodes that hold a long list of repeated nodes as a balanced tree; null when
// memory runs out. Read-only on the tree: two may be taken at once. With
// `retain`, the list keeps its nodes alive by itself, so that it can stand
// for the tree's old nodes after the tree is edited and parsed again.
typedef struct KorvexTopLevel KorvexTopLevel;
KorvexTopLevel* korvexTopLevelNodes(const TSTree* tree, bool retain);
// Brings a retained list through an edit of its tree's text, as ts_tree_edit
// brings the tree: the nodes after the edit move, and the nodes that meet the
// edited text leave the list (their text is no longer what they were read from).
void korvexTopLevelEdit(KorvexTopLevel* nodes, const TSInputEdit* edit);
void korvexTopLevelFree(KorvexTopLevel* nodes);

// Where the top-level nodes of `newTree` differ from those of `oldTree`, the
// tree it was parsed from after ts_tree_edit (so the nodes an edit left alone
// lie at the same bytes in both), given the two trees' top-level nodes (the
// old ones listed from the edited tree, or a retained list of the tree before
// the edit brought through it by korvexTopLevelEdit): the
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
