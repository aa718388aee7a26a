#pragma once

#include <QMap>
#include <QString>

// The colours of the window chrome (tabs, toolbar, sidebar, status bar). The
// isDark flag of the chrome theme in force answers whether the application is
// dark at the moment.
struct UITheme {
    QString name;
    bool isDark = false;
    QMap<QString, QString> colors;

    friend bool operator==(const UITheme&, const UITheme&) = default;

    static const UITheme& light();  // "Light"
    static const UITheme& dark();   // "Dark"
};
