#pragma once

#include <QObject>
#include <QRect>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

class EditorTextView;
class QWidget;
namespace StatusLine {
struct Inputs;
}

// The named places of one editor's window that its features fill: bars stacked
// under the window's toolbar and tab strip, a bar along its bottom edge, a
// column at the right of the text, the second column of the split slot and
// items of the status line. A feature
// fills its places when EditorFeatures installs it and leaves them when it is
// destroyed or calls leave(); the places are kept by the feature object. The
// editor area's layout (EditorAreaLayout) asks the chrome how much room the
// places take and has it place them in its pass, so it never names a feature, and a feature never computes
// where the editor's own views stand.
//
// Places that hold nothing, and hooks a feature left empty, take no room and
// answer with neutral values (no widget, false, 0). Pane editors have a chrome too; what a feature puts there
// is its own choice. Main thread only.
class EditorChrome : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A bar above the text. It takes `height` while its widget exists and is
    // not hidden; bars stack downwards in the order they were added.
    struct TopBar {
        std::function<QWidget*()> widget;
        double height = 0;
        // The whole window's width, or only the editor area beside the sidebar.
        bool spansWindow = false;
        // Puts the shown bar at `frame` (root-view coordinates) and raises it.
        std::function<void(const QRect& frame)> place;
    };
    // The bar along the window's bottom edge, its whole width, below the text and
    // the sidebar; one per editor. It takes `height` while its widget exists and
    // is not hidden.
    struct BottomBar {
        std::function<QWidget*()> widget;
        double height = 0;
        // Puts the bar at `frame` (root-view coordinates), no height while it
        // takes no room.
        std::function<void(const QRect& frame)> place;
    };
    // The column at the right of the text area, left of the scroller; one per editor.
    struct SideColumn {
        // Its width while it is wanted.
        double width = 0;
        // Whether it takes its width now (switched on, something to show).
        std::function<bool()> wanted;
        // Puts it at `frame`; `shown` is false while the column takes no room.
        std::function<void(const QRect& frame, bool shown)> place;
        // The user switched the column on or off.
        std::function<void(bool shown)> switched;
        // Whether it is switched on (its menu item's check mark).
        std::function<bool()> isSwitchedOn;
        // The colours of the text changed: the column draws again.
        std::function<void()> redraw;
    };
    // What the split slot's second column shows in place of a second text view;
    // one per editor.
    struct SplitColumn {
        // The widget standing in the column now, or none.
        std::function<QWidget*()> widget;
        // Fills the column for the shown document (true when it holds something then).
        std::function<bool()> open;
        // Empties the column.
        std::function<void()> close;
        // The column takes the whole editor area: the text gets no width.
        std::function<bool()> fillsArea;
        // Told after every layout pass, with the text's largest scroll offset.
        std::function<void(double maxOffset)> followLayout;
        // Whether `focused` sits in the column and takes typed text itself.
        std::function<bool(const QWidget* focused)> takesTypedText;
    };
    // Adds what the feature knows to the status line's inputs.
    using StatusItem = std::function<void(StatusLine::Inputs& inputs)>;
    // The window's own bars above everything the features put there (its toolbar
    // and tab strip): how high they stand now. One per editor; a pane's has none.
    using WindowBars = std::function<double()>;
    // A text that stands in place of the whole status line while it is not empty
    // (how far a file has been read); it tells about the window, not a pane.
    using StatusOverride = std::function<QString()>;

    // ---- filling and leaving (by the features)
    void addTopBar(QObject* owner, TopBar bar);
    void setBottomBar(QObject* owner, BottomBar bar);
    void setWindowBars(QObject* owner, WindowBars bars);
    void setSideColumn(QObject* owner, SideColumn column);
    void setSplitColumn(QObject* owner, SplitColumn column);
    void addStatusItem(QObject* owner, StatusItem item);
    void addStatusOverride(QObject* owner, StatusOverride item);
    // Whatever `owner` put into the places goes; also done when it is destroyed.
    void leave(const QObject* owner);

    // ---- what the editor's layout asks
    // The height of the window's own bars (0: none).
    double windowBarsHeight() const;
    // The height the shown top bars take together.
    double topBarsHeight() const;
    // The part of it taken by bars over the editor area only (the sidebar reaches up beside them).
    double areaBarsHeight() const;
    // Places the shown top bars (root-view coordinates): the first starts `top`
    // below the root view's top edge; a bar over the whole window is `width`
    // wide, one over the editor area starts `areaX` from the left and is
    // `areaWidth` wide.
    void placeTopBars(double top, double width, double areaX, double areaWidth);
    // The height the bottom bar takes now (0: none).
    double bottomBarHeight() const;
    // Places the bottom bar at `frame` (along the root view's bottom edge, no
    // height while it takes no room), shown or not.
    void placeBottomBar(const QRectF& frame);
    // The bottom bar's widget (none: no bar, or not made yet).
    QWidget* bottomBarWidget() const;
    // The side column's width now (0: it takes none).
    double sideColumnWidth() const;
    // Places the side column with its top-left corner at (`x`, `top`) (root-view
    // coordinates), its full width whether shown or not, and `height` high;
    // `allowed` false hides it (a grid of panes shows none).
    void placeSideColumn(double x, double top, double height, bool allowed);
    // What stands in the split column now (none: the slot is the second text view's).
    QWidget* splitColumnWidget() const;
    bool splitColumnFillsArea() const;
    // Told at the end of each layout pass.
    void followLayout(double maxOffset);

    // ---- what the editor's commands and status ask (each passed to the place's hook)
    void switchSideColumn(bool shown);
    bool isSideColumnSwitchedOn() const;
    void redrawSideColumn();
    bool openSplitColumn();
    void closeSplitColumn();
    bool takesTypedText(const QWidget* focused) const;
    // Every status item adds to `inputs`, in the order they were added.
    void fillStatus(StatusLine::Inputs& inputs) const;
    // The first status override with something to say (empty: none has).
    QString statusOverride() const;

Q_SIGNALS:
    // The editor's root view and text view exist: features make the widgets of
    // their places now, in the order they were installed.
    void viewBuilt(QWidget* root);
    // The view tree is complete and holds the shown document (window and pane
    // editors alike): features bring their places up to date.
    void viewReady();
    // The root view was shown in its window for the first time: whoever fills
    // the window (or the pane) makes it ready for the user and announces it.
    void viewShown();
    // The window went back to a single pane: places that depend on the pane
    // layout follow it (before the layout pass).
    void paneLayoutReset();
    // Another text view of the window's document was made (the split editor's).
    void textViewAdded(EditorTextView* view);
    // What the status line shows may have changed (the editor's updateStatusBar).
    void statusStale();

private:
    template <typename Entry>
    struct Owned {
        const QObject* owner;
        Entry entry;
    };
    void watch(QObject* owner);
    // Puts `entry` into a place, among others or as its only one, until `owner` leaves.
    template <typename Entry>
    void fill(std::vector<Owned<Entry>>& places, QObject* owner, Entry entry);
    template <typename Entry>
    void fill(std::optional<Owned<Entry>>& place, QObject* owner, Entry entry);

    std::vector<Owned<TopBar>> m_topBars;
    std::vector<Owned<StatusItem>> m_statusItems;
    std::vector<Owned<StatusOverride>> m_statusOverrides;
    std::optional<Owned<BottomBar>> m_bottomBar;
    std::optional<Owned<SideColumn>> m_sideColumn;
    std::optional<Owned<SplitColumn>> m_splitColumn;
    std::optional<Owned<WindowBars>> m_windowBars;
};
