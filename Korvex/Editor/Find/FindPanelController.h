#pragma once

#include <QPointer>

namespace Platform {
class TextView;
}

// Moves the caret of one editor text view to a line, for bookmark navigation.
// Holds the view weakly: once it is gone every call does nothing.
class FindPanelController {
public:
    explicit FindPanelController(Platform::TextView* textView);

    // `line` is 1-based: the caret goes to the start of that line and the line
    // scrolls into view. Below 1 or beyond the last line nothing changes.
    void goToLine(qsizetype line);

private:
    QPointer<Platform::TextView> m_textView;
};
