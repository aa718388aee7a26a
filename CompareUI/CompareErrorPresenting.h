#pragma once

#include <Platform/Foundation/Result.h>

class QWidget;

// Shows an error to the user, attached to `window` when one is given. The
// compare window never shows errors itself.
class CompareErrorPresenting {
public:
    virtual ~CompareErrorPresenting() = default;
    virtual void presentCompareError(const Platform::Error& error, QWidget* window) = 0;
};
