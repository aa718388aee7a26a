#pragma once

class CompareFindBar;

// How the compare find bar reports to its owner, which searches the active
// pane and writes the result back. The bar does not own its delegate; the
// owner outlives the bar or clears the delegate first.
class CompareFindBarDelegate {
public:
    virtual ~CompareFindBarDelegate() = default;
    // The query text or one of the two options changed.
    virtual void compareFindBarDidChangeQuery(CompareFindBar* bar) = 0;
    virtual void compareFindBarDidRequestNext(CompareFindBar* bar) = 0;
    virtual void compareFindBarDidRequestPrevious(CompareFindBar* bar) = 0;
    virtual void compareFindBarDidRequestClose(CompareFindBar* bar) = 0;
};
