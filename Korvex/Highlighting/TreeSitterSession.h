#pragma once

// Internal to the highlighting module: what a parse session of the tree-sitter
// highlighter keeps between calls.

#include "TreeSitterHighlighter.h"
#include "TreeSitterSupport.h"

#include <span>

// The locals and highlights stages of one text, kept with a session so that
// the next call can reuse what an edit did not touch. One list holds both, the
// locals first, as a call returns them: a call without a session hands it on
// without copying it.
struct TreeSitterHighlighter::Stages {
    std::vector<TreeSitterToken> tokens;
    size_t localsCount = 0;
    qsizetype limit = 0;
    // Whether a stage holds every token or stopped at its limit; a stopped
    // highlights stage is still a prefix of the full list, in capture order.
    bool localsComplete = false;
    bool highlightsComplete = false;

    std::span<const TreeSitterToken> locals() const { return std::span(tokens).first(localsCount); }
    std::span<const TreeSitterToken> highlights() const { return std::span(tokens).subspan(localsCount); }
};

// How the session's previous text became this one: the edit and the ranges
// whose syntax changed (UTF-16 units of the new text). No edit: the same text.
struct TreeSitterHighlighter::Reuse {
    std::optional<TSInputEdit> edit;
    std::vector<Platform::TextRange> changed;
};

// One top-level region of a text parsed region by region.
struct TreeSitterHighlighter::Region {
    qsizetype start = 0; // in the session's text
    qsizetype length = 0;
    TreeSitterSupport::Tree tree; // of the region's text alone: offsets count from its start
    // Its tokens, offsets from its start, for the session's region limit; null
    // until a call has queried them. `tokens` is the list of `stages`, which an
    // edit inside the region splices instead of querying the region again.
    std::shared_ptr<const std::vector<TreeSitterToken>> tokens;
    std::shared_ptr<const Stages> stages;
};

// The outline of a text parsed region by region, kept so that the next call
// queries again only the regions an edit changed. A region's symbols depend on
// its text alone: a region of the next text with the same text as one of
// these (found through the edit between the two texts) has the same symbols.
struct TreeSitterHighlighter::RegionSymbols {
    QString text;
    std::vector<qsizetype> starts;
    // Per region: its symbols, offsets from its start, at most symbolLimit;
    // none for a region no call needed (those past the limit).
    std::vector<std::optional<std::vector<Symbol>>> symbols;
};

struct TreeSitterHighlighter::Session {
    TreeSitterSupport::Parser parser;
    QString text;
    QString languageID;
    // Parsed whole: the tree, and the stages of `text` once a call has produced them.
    TreeSitterSupport::Tree tree;
    std::shared_ptr<const Stages> stages;
    // The stages an edit replaced last, kept until the next edit: once no
    // caller holds them any more, the next splice writes into their memory
    // (a long text's list is megabytes, and fresh memory costs more to fill
    // than memory already in use).
    std::shared_ptr<const Stages> retiredStages;
    // The top-level nodes of `tree`, kept alive by the list itself: after the
    // next edit they stand for the old tree, which then need not be walked.
    // Null until an edit lists them.
    TreeSitterSupport::TopLevel topLevel;
    // Parsed region by region (no whole tree): the regions of `text`, the
    // limit their tokens were queried for, and whether the last result stopped
    // at that limit (or is not known to have not).
    std::vector<Region> regions;
    qsizetype regionLimit = -1;
    bool regionsTruncated = true;
    // The outline last read from `regions`; of an earlier text once they moved on.
    std::shared_ptr<const RegionSymbols> regionSymbols;
};

// The outline's own tree of a text no highlight session holds (colours off),
// edited and parsed again incrementally from one outline to the next.
struct TreeSitterHighlighter::OutlineTree {
    TreeSitterSupport::Parser parser;
    TreeSitterSupport::Tree tree;
    QString text;
};

// A session's text as a call found it, and the edit that makes it the call's text.
struct TreeSitterHighlighter::EarlierText {
    QString text;
    std::optional<TSInputEdit> edit;
};
