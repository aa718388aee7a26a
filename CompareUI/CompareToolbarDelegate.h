#pragma once

#include "CompareToolbarAction.h"

class CompareToolbarView;
class QAbstractButton;

// How the compare toolbar reports a click to its owner. The toolbar does not
// own its delegate; the owner outlives the toolbar or clears the delegate first.
class CompareToolbarDelegate {
public:
    virtual ~CompareToolbarDelegate() = default;
    // Once per click of an enabled button; `button` is the clicked button, so
    // that the owner can open a menu under it.
    virtual void compareToolbar(CompareToolbarView* toolbar, CompareToolbarAction action, QAbstractButton* button) = 0;
};
