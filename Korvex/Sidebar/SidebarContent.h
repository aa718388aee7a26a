#pragma once

#include <QString>

#include <functional>
#include <vector>

// The sidebar's text as lines of styled runs, each run optionally carrying a
// "korvex" link (SidebarLinks). The text view draws and hit-tests it; nothing
// here knows fonts or colours, only which style a run has.
enum class SidebarStyle {
    title,          // the "檔案總管" line
    tabCurrent,     // the shown mode's tab
    tabOther,       // the other mode tabs (link colour)
    tabSeparator,
    rootRow,        // the workspace folder's own row
    folderRow,
    fileRow,
    dimmedRow,      // a file the editor does not open as text
    outlineTop,     // a top-level outline entry
    outlineRow,
    diagnosticError,
    diagnosticWarning,
    message,        // "沒有診斷" and the like
    emptyTitle,
    emptyExplanation,
};

struct SidebarRun {
    QString text;
    SidebarStyle style = SidebarStyle::message;
    QString link;
};

struct SidebarLine {
    enum class Kind {
        text,
        spacer,         // empty, `height` points high
        emptySymbol,    // the empty state's large folder picture
        filledButton,   // the empty state's buttons, `buttonWidth` wide; their run holds title and link
        outlinedButton,
    };
    Kind kind = Kind::text;
    std::vector<SidebarRun> runs;
    double height = 0;          // spacer height
    double lineHeightMultiple = 1;
    bool centred = false;
    bool wraps = false;         // word-wrapped (empty-state texts); others truncate at the tail
    double spacingAfter = 0;
    bool selected = false;      // drawn on a selection background (the revealed file)
    QString symbol;             // the picture's icon name (emptySymbol and buttons)

    // The line's characters (a button or picture counts as one character).
    QString text() const;
};

using SidebarContent = std::vector<SidebarLine>;

// Lines after the content, all one row high, made only when drawn or asked for:
// a tree of 100,000 rows costs no more to show than one of a hundred.
struct SidebarRowBlock {
    qsizetype count = 0;
    double lineHeightMultiple = 1.25;
    std::function<SidebarLine(qsizetype row)> line;
};

// The whole text, each line followed by a line feed.
QString sidebarPlainText(const SidebarContent& content);
