// Reads tree-sitter's own subtree layout (the runtime is built from the same
// pinned sources), which its public nodes hide: the invisible nodes that hold
// a long list of repeated nodes as a balanced tree, and each node's place.
#include "TreeSitterTreeDiff.h"

#include "subtree.h"
#include "tree.h"

#include <stdlib.h>

typedef struct {
    uint32_t at; // bytes, counting the node's padding
    Subtree node;
} Placed;

typedef struct {
    Placed* items;
    uint32_t size, capacity;
    bool failed;
} PlacedList;

static void push(PlacedList* list, Placed item)
{
    if (list->failed)
        return;
    if (list->size == list->capacity) {
        const uint32_t capacity = list->capacity ? list->capacity * 2 : 1024;
        Placed* items = realloc(list->items, capacity * sizeof *items);
        if (!items) {
            list->failed = true;
            return;
        }
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->size++] = item;
}

// The top-level nodes of `root` in order: its children, seen through the
// invisible nodes that hold a list of repeated ones. An explicit stack, as a
// list the parser has not balanced yet may nest deeply.
static void topLevel(Subtree root, PlacedList* out)
{
    PlacedList stack = {0};
    push(&stack, (Placed){0, root});
    bool isRoot = true;
    while (stack.size > 0 && !stack.failed && !out->failed) {
        const Placed item = stack.items[--stack.size];
        if (!isRoot && !ts_subtree_is_repetition(item.node)) {
            push(out, item);
            continue;
        }
        isRoot = false;
        const uint32_t count = ts_subtree_child_count(item.node);
        if (count == 0)
            continue;
        const Subtree* children = ts_subtree_children(item.node);
        // Children are pushed last to first, so that they come off in order.
        uint32_t at = item.at + ts_subtree_total_bytes(item.node);
        for (uint32_t i = count; i-- > 0;) {
            at -= ts_subtree_total_bytes(children[i]);
            push(&stack, (Placed){at, children[i]});
        }
    }
    if (stack.failed)
        out->failed = true;
    free(stack.items);
}

// Whether the new node `now` is the old node `was` at the same place: the old
// tree's very subtree, or one the parse built again from the same text into
// the same shape (the parser wraps kept statements anew, and lexes some tokens
// again, a statement's ending semicolon among them). Node by node down to the
// tokens, at most `depth` levels deep; a node the edit touched is never the same.
static bool same(Subtree now, Subtree was, int depth)
{
    // The state a token was read in may differ: it decides whether the next
    // parse can reuse the token, not what the token is.
    if (!now.data.is_inline && !was.data.is_inline && now.ptr == was.ptr)
        return true;
    const uint32_t count = ts_subtree_child_count(now);
    if (depth == 0 || count != ts_subtree_child_count(was) || ts_subtree_has_changes(was)
        || ts_subtree_symbol(now) != ts_subtree_symbol(was) || ts_subtree_visible(now) != ts_subtree_visible(was)
        || ts_subtree_named(now) != ts_subtree_named(was) || ts_subtree_extra(now) != ts_subtree_extra(was)
        || ts_subtree_missing(now) != ts_subtree_missing(was) || ts_subtree_is_error(now) || ts_subtree_is_error(was)
        || ts_subtree_padding(now).bytes != ts_subtree_padding(was).bytes
        || ts_subtree_size(now).bytes != ts_subtree_size(was).bytes)
        return false;
    if (count == 0)
        return true;
    // The production decides the names and fields the children go by.
    if (ts_subtree_production_id(now) != ts_subtree_production_id(was))
        return false;
    const Subtree* nowChildren = ts_subtree_children(now);
    const Subtree* wasChildren = ts_subtree_children(was);
    for (uint32_t i = 0; i < count; ++i) {
        if (!same(nowChildren[i], wasChildren[i], depth - 1))
            return false;
    }
    return true;
}

struct KorvexTopLevel {
    PlacedList nodes;
    bool retained; // the list owns a reference to each of its nodes
};

KorvexTopLevel* korvexTopLevelNodes(const TSTree* tree, bool retain)
{
    if (!tree || tree->root.data.is_inline)
        return NULL;
    KorvexTopLevel* list = calloc(1, sizeof *list);
    if (!list)
        return NULL;
    topLevel(tree->root, &list->nodes);
    if (list->nodes.failed) {
        korvexTopLevelFree(list);
        return NULL;
    }
    if (retain) {
        for (uint32_t i = 0; i < list->nodes.size; ++i)
            ts_subtree_retain(list->nodes.items[i].node);
        list->retained = true;
    }
    return list;
}

void korvexTopLevelEdit(KorvexTopLevel* list, const TSInputEdit* edit)
{
    if (!list || !edit)
        return;
    SubtreePool pool = ts_subtree_pool_new(0);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->nodes.size; ++i) {
        Placed item = list->nodes.items[i];
        const uint32_t end = item.at + ts_subtree_total_bytes(item.node);
        // A node whose text (or padding) the edit touched, or that only
        // touches the edit, is never the same as a new one: it leaves the list.
        if (item.at <= edit->old_end_byte && end >= edit->start_byte) {
            if (list->retained)
                ts_subtree_release(&pool, item.node);
            continue;
        }
        if (item.at > edit->old_end_byte)
            item.at = item.at - edit->old_end_byte + edit->new_end_byte;
        list->nodes.items[kept++] = item;
    }
    list->nodes.size = kept;
    ts_subtree_pool_delete(&pool);
}

void korvexTopLevelFree(KorvexTopLevel* list)
{
    if (!list)
        return;
    if (list->retained) {
        SubtreePool pool = ts_subtree_pool_new(0);
        for (uint32_t i = 0; i < list->nodes.size; ++i)
            ts_subtree_release(&pool, list->nodes.items[i].node);
        ts_subtree_pool_delete(&pool);
    }
    free(list->nodes.items);
    free(list);
}

bool korvexTopLevelChanges(const TSTree* oldTree, const KorvexTopLevel* oldNodes, const TSTree* newTree,
                           const KorvexTopLevel* newNodes, uint32_t* start, uint32_t* end)
{
    if (!oldTree || !newTree || !oldNodes || !newNodes || oldTree->language != newTree->language
        || ts_subtree_symbol(oldTree->root) != ts_subtree_symbol(newTree->root)
        || ts_subtree_production_id(oldTree->root) != ts_subtree_production_id(newTree->root))
        return false;
    const PlacedList* was = &oldNodes->nodes;
    const PlacedList* now = &newNodes->nodes;
    bool found = false;
    uint32_t from = 0, to = 0;
    // In order of place; a new node without an equal old one at its place changed.
    for (uint32_t i = 0, j = 0; i < now->size; ++i) {
        const Placed node = now->items[i];
        while (j < was->size && was->items[j].at < node.at)
            ++j;
        if (j < was->size && was->items[j].at == node.at && same(node.node, was->items[j].node, 64)) {
            ++j;
            continue;
        }
        const uint32_t nodeStart = node.at + ts_subtree_padding(node.node).bytes;
        const uint32_t nodeEnd = node.at + ts_subtree_total_bytes(node.node);
        if (!found || nodeStart < from)
            from = nodeStart;
        if (!found || nodeEnd > to)
            to = nodeEnd;
        found = true;
    }
    *start = from;
    *end = to;
    return true;
}
