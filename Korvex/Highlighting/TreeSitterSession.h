#pragma once

// Internal to the highlighting module: what a parse session of the tree-sitter
// highlighter keeps between calls.

#include "TreeSitterHighlighter.h"
#include "TreeSitterSupport.h"

// One top-level region of a text parsed region by region.
struct TreeSitterHighlighter::Region {
    qsizetype start = 0; // in the session's text
    qsizetype length = 0;
    TreeSitterSupport::Tree tree; // of the region's text alone: offsets count from its start
    // Its tokens, offsets from its start, for the session's region limit; null
    // until a call has queried them.
    std::shared_ptr<const std::vector<TreeSitterToken>> tokens;
};

struct TreeSitterHighlighter::Session {
    TreeSitterSupport::Parser parser;
    QString text;
    QString languageID;
    // Parsed whole: the tree, and the stages of `text` once a call has produced them.
    TreeSitterSupport::Tree tree;
    std::shared_ptr<const Stages> stages;
    // Parsed region by region (no whole tree): the regions of `text`, the
    // limit their tokens were queried for, and whether the last result stopped
    // at that limit (or is not known to have not).
    std::vector<Region> regions;
    qsizetype regionLimit = -1;
    bool regionsTruncated = true;
};

// A session's text as a call found it, and the edit that makes it the call's text.
struct TreeSitterHighlighter::EarlierText {
    QString text;
    std::optional<TSInputEdit> edit;
};
