#pragma once

#include <QString>

#include <optional>

// A small modal question with one text field (names for new items, the filter),
// answered through Platform::Alert, so the runners answer it through its hook.
struct SidebarTextPrompt {
    QString message;
    QString informative;
    QString placeholder;
    QString initial;
    QString confirmTitle;
    int fieldWidth = 260;

    // The field's text when the first button was chosen; none for cancel.
    std::optional<QString> run() const;
};
