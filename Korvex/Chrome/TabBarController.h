#pragma once

#include "NonFocusingCollectionView.h"
#include "StripIconButton.h"
#include "TabBarDelegate.h"
#include "TabCollectionViewDataSource.h"
#include "TabStripLineView.h"

#include <Korvex/Editor/ChromeBackgroundView.h>
#include <Korvex/Editor/EditorTabStrip.h>

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QAction;
class QMenu;

// The tab strip of one top-level editor window: the list of tabs, the selection
// (an index into it, or none) and the strip's views. The model operations run
// without a view too, so the rules are testable without a window; with a view
// every change is mirrored into it. Every public operation leaves the selection
// none or a valid index. The delegate (the window's editor) hears of selections,
// additions, closes and pins, in the order the operations document. Main thread.
class TabBarController : public QObject, public EditorTabStrip, public TabCollectionViewItemDelegate {
    Q_OBJECT
public:
    explicit TabBarController(QObject* parent = nullptr);
    ~TabBarController() override;

    TabBarDelegate* delegate = nullptr;
    // The editor's side of the strip's buttons; an unset hook makes its button do nothing.
    std::function<void()> onSidebarPressed;
    // The window's pane layout ("single", "two", "four") for the split menu's check
    // mark, the layout chosen in it, and its next-pane entry.
    std::function<QString()> currentPaneLayout;
    // Sends the command of a chosen split-menu item (it carries the command id as
    // its "selector" property); none: the items do nothing.
    std::function<void(QAction* item)> sendCommand;

    TabCollectionViewDataSource dataSource;
    std::optional<qsizetype> selectedTabIndex;
    bool tabWidthUpdateScheduled = false;

    // ---- views (built on the first call to view())
    QWidget* view() override;
    bool isViewLoaded() const { return m_view != nullptr; }
    NonFocusingCollectionView* collectionView() const { return m_collectionView; }
    StripIconButton* addButton() const { return m_addButton; }
    StripIconButton* splitButton() const { return m_splitButton; }
    StripIconButton* sidebarButton() const { return m_sidebarButton; }
    TabStripLineView* stripLine() const { return m_stripLine; }

    // ---- EditorTabStrip
    QList<std::shared_ptr<Document>> documents() const override;
    // A missing document means a new untitled one. New tabs go to the end.
    void addTab(std::shared_ptr<Document> document, bool notifyDelegate, bool select) override;
    bool selectTab(const QUrl& fileURL) override;
    void syncTab(const Document& document) override;
    // Empties the strip without notifying anyone (window close, session restore).
    void clearTabs() override;
    bool isViewShown() const override;
    void setSidebarButtonActive(bool active) override;
    std::shared_ptr<Document> selectedDocument() const override;
    void selectTab(const Document& document) override;
    bool closeTab(const Document& document) override;
    void removeEmptyTabForReopening() override;

    // ---- selection and order
    std::optional<TabItem> selectedTab() const;
    // Out-of-range indexes are ignored; selecting the selected tab still notifies.
    void selectTab(qsizetype index);
    // A click on a tab: as selectTab(), the collection already shows the selection.
    void userSelectedTab(qsizetype index);
    void selectNextTab() override;
    void selectPreviousTab() override;
    // `to` counts insertion positions before the move (see the data source). The
    // selected tab stays selected wherever it goes; the delegate is not told.
    void moveTab(qsizetype from, qsizetype to);
    void moveSelectedTabLeft() override;
    void moveSelectedTabRight() override;
    void addTab();
    void addTabPressed();
    void addBlankTab();
    void simulateUserSelectionForTesting(qsizetype index);

    // ---- closing and pinning
    // The only pinned tab refuses silently; closing the last tab leaves a new blank one.
    void closeTab(const TabItem& tab) override;
    void pinTab(const TabItem& tab) override;

    // ---- strip layout
    // The width of each tab for a collection `collectionWidth` wide holding `count`
    // tabs: an equal share, at most 240 and at least 160 (or the whole collection
    // when it is narrower); a longer row scrolls. Where the row has room, tabs grow
    // past 240 up to `wholeTitleWidth` (the width that shows the longest name
    // whole, at most 400): a name is not cut while the strip lies empty beside it.
    static double tabWidth(double collectionWidth, qsizetype count, double wholeTitleWidth = 0);
    double currentTabWidth() const { return m_tabWidth; }
    void updateTabWidth();
    void scheduleTabWidthUpdate();
    void viewDidLayout();
    // The gap of the strip line under the selected tab, in the line's coordinates.
    std::optional<QRectF> activeTabFrameInStripLine() const;

    // ---- buttons and menus
    // A new untitled tab named "Untitled." plus the extension, selected and shown.
    void newFromTemplate(const QString& extension);
    void addButtonLongPressed();
    QMenu* makeTemplateMenu(QWidget* parent);
    QMenu* makeSplitMenu(QWidget* parent);
    void splitPressed();
    void sidebarPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void tabDataSourceDidChange();
    void reloadCollection();
    void selectCollectionItem(qsizetype index);
    qsizetype indexOfDocument(const Document& document) const;
    bool acceptDrop(const QString& text, qsizetype insertionIndex);

    QPointer<ChromeBackgroundView> m_view;
    QPointer<QObject> m_filteredView;  // m_view as a plain object, for the event filter
    QPointer<NonFocusingCollectionView> m_collectionView;
    QPointer<StripIconButton> m_addButton;
    QPointer<StripIconButton> m_splitButton;
    QPointer<StripIconButton> m_sidebarButton;
    bool m_sidebarButtonActive = false;
    QPointer<TabStripLineView> m_stripLine;
    double m_tabWidth = 168;
    int m_stripLineHeight = 4;
};
