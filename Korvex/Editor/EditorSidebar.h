#pragma once

#include <QUrl>

#include <algorithm>
#include <optional>

class QWidget;

// What the editor needs of its window's sidebar (built in Korvex/Sidebar): the
// two views it places at the left edge of the editor area, and a word when the
// sidebar is shown. Everything else about the sidebar (its tree, modes, commands)
// belongs to the sidebar itself. Pane editors have none.
class EditorSidebar {
public:
    virtual ~EditorSidebar() = default;
    virtual QWidget* sidebarView() = 0;
    // The thin handle over the sidebar's right edge, dragged to resize it.
    virtual QWidget* sidebarResizeHandle() = 0;
    // The sidebar was made visible: its rows are rebuilt and its view set up.
    virtual void sidebarDidBecomeVisible() = 0;
    // The folder the window has open (its tree's root); none before one is opened.
    virtual std::optional<QUrl> rootFolder() const = 0;
};

// The sidebar's width, in points, and the rule that keeps it in bounds.
namespace SidebarWidthRule {
inline constexpr double smallest = 180;
inline constexpr double largest = 500;
inline constexpr double standard = 250;
// The width of a new window for the stored "SidebarWidth" (0: none stored).
inline double initial(double stored) { return stored > 0 ? std::clamp(stored, smallest, largest) : standard; }
inline double clamped(double width) { return std::clamp(width, smallest, largest); }
// The handle lies over the last 4 points of the sidebar and the first 4 after it.
inline double handleX(double sidebarWidth) { return std::max(0.0, sidebarWidth - 4); }
inline constexpr double handleWidth = 8;
} // namespace SidebarWidthRule
