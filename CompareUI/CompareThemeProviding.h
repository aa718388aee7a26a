#pragma once

#include "CompareTheme.h"

#include <QString>

// Colours, fonts and theme changes for the compare window. The window reads
// compareTheme() when it sets itself up and again each time the notification
// named by compareThemeChangeNotification() is posted on the default
// notification centre.
class CompareThemeProviding {
public:
    virtual ~CompareThemeProviding() = default;
    virtual CompareTheme compareTheme() const = 0;
    virtual QString compareThemeChangeNotification() const = 0;
};
