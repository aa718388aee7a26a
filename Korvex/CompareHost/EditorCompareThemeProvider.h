#pragma once

#include <CompareUI/CompareThemeProviding.h>

// The compare palette in the application's current interface and editor themes.
class EditorCompareThemeProvider final : public CompareThemeProviding {
public:
    CompareTheme compareTheme() const override;
    QString compareThemeChangeNotification() const override;
};
