#pragma once

#include <CompareCore/DiffKind.h>

#include <QtGlobal>

class CompareGutterView;

// How the centre gutter reports clicks to its owner. The gutter does not own
// its delegate; the owner outlives the gutter or clears the delegate first.
class CompareGutterViewDelegate {
public:
    virtual ~CompareGutterViewDelegate() = default;
    // A copy arrow: copy hunk `hunk` into side `destination`.
    virtual void compareGutterCopyHunk(CompareGutterView* gutter, qsizetype hunk, DiffSide destination) = 0;
    // A hunk's band outside its arrows: make `hunk` current.
    virtual void compareGutterSelectHunk(CompareGutterView* gutter, qsizetype hunk) = 0;
};
