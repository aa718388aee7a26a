#pragma once

#include <CompareUI/CompareErrorPresenting.h>

// Shows a compare error as a warning over the compare window.
class EditorCompareErrorPresenter final : public CompareErrorPresenting {
public:
    void presentCompareError(const Platform::Error& error, QWidget* window) override;
};
