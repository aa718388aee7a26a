/*
 * Checks what the tab strip looks like and how it answers the mouse, using real widgets and Qt
 * events sent straight to them. Width rules, line segments and pill outlines are first tested as
 * plain functions, and a shown strip then proves that the layout applies the width and gap rules.
 * The strip puts off part of its work, so a test that resizes it, drops on it or needs a new
 * scroll position calls settle() before it looks. The last tests open tabs from language templates
 * and check that each such language can be highlighted.
 */
#include "TabBarRecorder.h"

#include <Korvex/Chrome/ChromeTabItemView.h>
#include <Korvex/Chrome/NewTabTemplates.h>
#include <Korvex/Chrome/NonFocusingCollectionView.h>
#include <Korvex/Chrome/TabCollectionViewItem.h>
#include <Korvex/Chrome/TabStripColors.h>
#include <Korvex/Chrome/TabStripLineView.h>
#include <Korvex/Documents/DocumentExtension.h>
#include <Korvex/Editor/SystemColors.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Lets the strip's deferred width update and deferred drop run.
void settle()
{
    // Several passes, so that work queued while one pass runs still gets its turn before the test
    // looks.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A strip `width` wide (its collection is 106 points narrower: the buttons)
// holding `count` tabs, the last selected.
std::unique_ptr<RecordedStrip> stripOf(int width, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("T%1").arg(i);
    // The last tab is selected, so in an overfull row the strip has to scroll to its far end. A
    // count of at least 1 is needed for a valid selection.
    auto strip = std::make_unique<RecordedStrip>(names, count - 1);
    strip->bar.view()->resize(width, 36);
    strip->bar.view()->show();
    settle();
    return strip;
}

// Sends the enter and the drop as Qt would for a real drag, at half the height of the 36-point
// row. The mime data lives only until this function returns, while the strip finishes the drop
// later; callers must settle() before they check the order.
void dropText(NonFocusingCollectionView& view, const QString& text, double x)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(int(x), 18), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDropEvent drop(QPointF(x, 18), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
}

} // namespace

TEST(TabStripLayout, TabsShareTheRowBetween160And240PointsWide)
{
    // Each tab gets width / count, held between 160 and 240: 1000 / 5 gives 200, 1000 / 3 is cut
    // to 240 and 1000 / 20 is raised to 160. A zero width or zero count gives 240, with no
    // division by zero. A row narrower than 160 caps the tab at the row's own width, as with 95
    // and 120.
    const struct {
        double width;
        qsizetype count;
        double tab;
    } cases[] = {{1000, 3, 240}, {1000, 5, 200}, {1000, 20, 160}, {794, 8, 160}, {0, 3, 240}, {1000, 0, 240},
                 {95, 1, 95}, {120, 3, 120}};
    for (const auto& c : cases)
        EXPECT_EQ(TabBarController::tabWidth(c.width, c.count), c.tab) << c.width << " / " << c.count;
}

TEST(TabStripLayout, ALongNameWidensTheTabsWhileTheRowHasRoom)
{
    // The width that shows the longest name whole, between 240 and 400, while the share allows it.
    const struct {
        // The upper limit of 240 becomes the longest name's width, itself held between 240 and
        // 400, and the equal share still wins when it is smaller. 1500 / 5 = 300 leaves room for
        // 292; 1200 / 5 = 240 does not; 700 is cut to 400; 800 / 3 = 266.67 is below 320 and is
        // used as it is.
        double width;
        qsizetype count;
        double whole;
        double tab;
    } cases[] = {{1500, 5, 292, 292}, {1500, 5, 200, 240}, {1200, 5, 292, 240}, {1500, 3, 700, 400},
                 {1000, 3, 320, 320}, {800, 3, 320, 266.6666666666667}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TabBarController::tabWidth(c.width, c.count, c.whole), c.tab) << c.width << " / " << c.whole;

    const QStringList names{QStringLiteral("server.log"), QStringLiteral("EditorViewControllerDocuments.cpp"),
                            QStringLiteral("main.c")};
    RecordedStrip strip(names, 1);
    // The row is 1400 - 106 = 1294 wide, a share of 431 for each of three tabs. That is above the
    // 400 limit, so the longest name and not the share decides the width.
    strip.bar.view()->resize(1400, 36);
    strip.bar.view()->show();
    settle();
    NonFocusingCollectionView* row = strip.bar.collectionView();
    ASSERT_TRUE(row);
    EXPECT_GT(strip.bar.currentTabWidth(), 240);
    for (qsizetype index : {0, 1, 2}) {
        const TabCollectionViewItem* tab = row->itemView(index);
        ASSERT_TRUE(tab) << index;
        EXPECT_EQ(tab->titleLabel()->text(), names[index]) << "shown whole, selected or not";
    }
}

TEST(TabStripLayout, TheStripAppliesTheWidthRuleAtEveryWindowWidth)
{
    // The window loses 106 to the buttons before the rule applies: 1106 leaves 1000, so five tabs
    // get 200 each. At 406 the share is 300 / 2 = 150, which is raised to 160, so two tabs need
    // 320 in a row of 300 and the strip must scroll.
    const struct {
        int window;
        int count;
        double tab;
    } cases[] = {{1106, 5, 200}, {1106, 3, 240}, {706, 10, 160}, {406, 2, 160}, {506, 2, 200}};
    for (const auto& c : cases) {
        const auto strip = stripOf(c.window, c.count);
        NonFocusingCollectionView* row = strip->bar.collectionView();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->width(), c.window - 106) << c.window;
        EXPECT_DOUBLE_EQ(strip->bar.currentTabWidth(), c.tab) << c.window << " / " << c.count;
        const TabCollectionViewItem* selected = row->itemView(c.count - 1);
        ASSERT_TRUE(selected) << "the selected tab is scrolled into view";
        EXPECT_GE(selected->x(), 0);
        EXPECT_LE(selected->geometry().right(), row->width());
        EXPECT_TRUE(selected->isSelected());
    }
}

TEST(TabStripLayout, ANarrowTabShowsOnlyItsCentredIcon)
{
    TabCollectionViewItem item;
    TabItem tab = TabItem::forDocument(namedDocument("Name"));
    // Marked as modified so that the dot has a reason to show; its being hidden below can then
    // only come from the narrow width.
    tab.isDirty = true;
    item.configure(tab);
    item.show();
    // 96 is the first width with a title. The sequence goes back and forth, so a tab that grows
    // again must bring its hidden parts back.
    const struct {
        int width;
        bool compact;
    } cases[] = {{95, true}, {96, false}, {64, true}, {240, false}};
    for (const auto& c : cases) {
        item.resize(c.width, 36);
        EXPECT_EQ(item.isCompact(), c.compact) << c.width;
        EXPECT_EQ(item.titleLabel()->isHidden(), c.compact) << c.width;
        EXPECT_EQ(item.closeButton()->isHidden(), c.compact) << c.width;
        EXPECT_EQ(item.dirtyIndicator()->isHidden(), c.compact) << c.width;
        if (c.compact)
            EXPECT_LE(std::abs(item.pinButton()->x() + 8 - c.width / 2.0), 0.5) << c.width;
        else
            EXPECT_EQ(item.pinButton()->x(), 16) << c.width;
    }
}

// Eight long names in a 900-point window: every tab keeps the start and the end
// of its name, tells the whole name in its tooltip, and the row scrolls to reach
// the tabs past its edge.
TEST(TabStripLayout, ACrowdedStripShortensNamesInTheMiddleAndScrolls)
{
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names << QStringLiteral("configuration-%1-settings.json").arg(i);
    // The row is 794 wide and a share of 99 is raised to 160, so eight tabs take 1280 and cannot
    // all be in view.
    RecordedStrip strip(names, 7);
    strip.bar.view()->resize(900, 36);
    strip.bar.view()->show();
    settle();
    NonFocusingCollectionView* row = strip.bar.collectionView();
    ASSERT_TRUE(row);
    EXPECT_GT(row->scrollOffset(), 0) << "the selected last tab is scrolled into view";
    ASSERT_TRUE(row->itemView(7));
    EXPECT_LE(row->itemView(7)->geometry().right(), row->width());

    // A fatal ASSERT inside a lambda leaves only the lambda, so the test goes on after a missing
    // tab.
    const auto checkShown = [&](qsizetype index) {
        const TabCollectionViewItem* tab = row->itemView(index);
        ASSERT_TRUE(tab) << index;
        // The compact state is optional; a tab that has not worked it out yet counts as compact
        // here and fails.
        EXPECT_FALSE(tab->isCompact().value_or(true)) << index;
        const QString shown = tab->titleLabel()->text();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("con")) && shown.endsWith(QStringLiteral("json"))
                    && shown.contains(QChar(0x2026)))
            << index << " " << shown.toStdString();
        // Measured with the label's own font, so the shortened text must fit the label that really
        // draws it.
        EXPECT_LE(tab->titleLabel()->fontMetrics().horizontalAdvance(shown), tab->titleLabel()->width()) << index;
        EXPECT_TRUE(tab->toolTip().startsWith(names[index])) << index << " " << tab->toolTip().toStdString();
    };
    checkShown(7);  // the selected tab's heavier font is measured too

    // A vertical wheel moves the row sideways. Turning it up by twenty notches of 120 brings the
    // row back to its start, where the offset stops at 0.
    QWheelEvent wheel(QPointF(10, 18), row->mapToGlobal(QPointF(10, 18)), QPoint(), QPoint(0, 120 * 20), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(row, &wheel);
    EXPECT_EQ(row->scrollOffset(), 0);
    checkShown(0);
}

// The selected tab is shown whole whatever changes the row: the window
// narrowing, a tab added after it, another tab selected.
TEST(TabStripLayout, TheSelectedTabStaysWholeInViewWhenTheRowChanges)
{
    // Twelve tabs at the 160 minimum take 1920, more than the row has at every window width used
    // here. The tab width therefore stays the same and only the scroll offset can keep the
    // selected tab in view.
    const auto strip = stripOf(1306, 12);
    NonFocusingCollectionView* row = strip->bar.collectionView();
    ASSERT_TRUE(row);
    const auto wholeInView = [&](qsizetype index) {
        const TabCollectionViewItem* tab = row->itemView(index);
        // QRect::right() is x + width - 1, the last pixel inside the tab, so the strict comparison
        // means that no pixel is cut off.
        return tab && tab->x() >= 0 && tab->geometry().right() < row->width();
    };
    ASSERT_TRUE(wholeInView(11));
    for (const int width : {900, 700, 1306, 500}) {
        strip->bar.view()->resize(width, 36);
        settle();
        EXPECT_TRUE(wholeInView(11)) << width << " offset " << row->scrollOffset();
    }
    strip->bar.selectTab(0);
    settle();
    EXPECT_TRUE(wholeInView(0));
    strip->bar.view()->resize(1100, 36);
    settle();
    EXPECT_TRUE(wholeInView(0));
    // Selection and width change with no settle() between them, so the strip must get the offset
    // right for both at once. Tab 6 lies at 960 to 1120 of the row's content, and only 344 is
    // visible.
    strip->bar.selectTab(6);
    strip->bar.view()->resize(450, 36);
    settle();
    EXPECT_TRUE(wholeInView(6)) << row->scrollOffset();
}

TEST(TabStripLayout, ATabTooNarrowForItsNameTellsItAndItsPathInATooltip)
{
    TabCollectionViewItem item;
    auto document = namedDocument("readme.txt");
    document->fileURL = QUrl::fromLocalFile(QStringLiteral("/project/readme.txt"));
    item.configure(TabItem::forDocument(document));
    item.show();
    const QString tip = QStringLiteral("readme.txt\n/project/readme.txt");
    // At 64 the title is hidden and at 120 it is shown but cut; both need the tooltip. The second
    // 240 proves that the tooltip is cleared once the name fits again.
    const struct {
        int width;
        bool tip;
    } cases[] = {{240, false}, {64, true}, {120, true}, {240, false}};
    for (const auto& c : cases) {
        item.resize(c.width, 36);
        EXPECT_EQ(item.toolTip(), c.tip ? tip : QString()) << c.width;
    }
}

TEST(TabStripLayout, AModifiedTabShowsItsDotAndAPinnedTabItsOrangePin)
{
    TabCollectionViewItem item;
    item.resize(200, 36);
    item.show();
    TabItem tab = TabItem::forDocument(namedDocument("notes"));
    tab.isDirty = true;
    item.configure(tab);
    // One mark only: the dot, not a second one in the title.
    EXPECT_EQ(item.titleLabel()->fullText(), QStringLiteral("notes"));
    EXPECT_FALSE(item.dirtyIndicator()->isHidden());
    EXPECT_EQ(item.pinButton()->iconName(), QStringLiteral("file-text"));
    EXPECT_LT(item.dirtyIndicator()->geometry().right(), item.closeButton()->x());

    tab.isDirty = false;
    tab.isPinned = true;
    const QColor orange = SystemColors::orange();
    // Selecting a tab recolours it, so the pin is checked in both states to show that it keeps its
    // orange.
    for (const bool selected : {false, true}) {
        item.configure(tab);
        item.setSelected(selected);
        EXPECT_TRUE(item.dirtyIndicator()->isHidden());
        EXPECT_EQ(item.pinButton()->iconName(), QStringLiteral("filled/pin"));
        EXPECT_EQ(item.pinButton()->tint(), orange) << selected;
    }
}

TEST(TabStripLayout, TheStripLineLeavesAGapUnderTheSelectedTab)
{
    // Only the gap's left and right edges count, clipped to the line. No gap, or one of zero
    // width, gives a single unbroken segment. Otherwise there are two, even if one is empty: a gap
    // from -20 to 80 leaves a left part of width 0 and a right part from 80 to 500.
    const struct {
        std::optional<QRectF> gap;
        QList<QRectF> parts;
    } cases[] = {
        {std::nullopt, {QRectF(0, 0, 500, 4)}},
        {QRectF(100, 0, 0, 36), {QRectF(0, 0, 500, 4)}},
        {QRectF(100, 0, 150, 36), {QRectF(0, 0, 100, 4), QRectF(250, 0, 250, 4)}},
        {QRectF(-20, 0, 100, 36), {QRectF(0, 0, 0, 4), QRectF(80, 0, 420, 4)}},
        {QRectF(450, 0, 100, 36), {QRectF(0, 0, 450, 4), QRectF(500, 0, 0, 4)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TabStripLineView::segments(500, 4, c.gap), c.parts);

    const auto strip = stripOf(600, 3);
    const std::optional<QRectF> gap = strip->bar.activeTabFrameInStripLine();
    ASSERT_TRUE(gap);
    const TabCollectionViewItem* selected = strip->bar.collectionView()->itemView(2);
    // The line spans the whole strip, so the tab's position is mapped from the row to the strip's
    // view. The gap is 2 points narrower than the tab on each side, which matches the pill's sides
    // at 2 and 198 in a 200-point tab.
    const int left = selected->mapTo(strip->bar.view(), QPoint(0, 0)).x();
    EXPECT_EQ(gap->left(), left + 2);
    EXPECT_EQ(gap->width(), selected->width() - 4);
}

TEST(TabStripLayout, ThePillStandsOnTheStripLineAndReachesTheBottomEdge)
{
    // The outline starts and ends on top of the line, at y = 32 for a 4-point line, while the fill
    // goes down to 36 and so covers the strip's bottom edge under the selected tab.
    const QSizeF size(200, 36);
    for (const double line : {1.0, 4.0}) {
        const QPainterPath outline = ChromeTabItemView::pillOutline(size, line);
        EXPECT_EQ(outline.pointAtPercent(0), QPointF(2, 36 - line));
        EXPECT_EQ(outline.pointAtPercent(1), QPointF(198, 36 - line));
        const QRectF fill = ChromeTabItemView::pillFill(size, line).boundingRect();
        EXPECT_EQ(fill, QRectF(2, 0, 196, 36)) << line;
    }
}

TEST(TabStripDrag, DroppingATabsIdReordersAndKeepsTheSelection)
{
    const auto strip = stripOf(1106, 4);  // tabs 240 wide: T0 T1 T2 T3, T3 selected
    NonFocusingCollectionView& row = *strip->bar.collectionView();
    // The drag text carries the item's id and not its index, so it still names the same tab after
    // the row has been reordered.
    const QString t3 = TabCollectionViewItem::dragText(strip->bar.dataSource.items[3].id);
    dropText(row, t3, 10);
    settle();
    EXPECT_EQ(titles(strip->bar), (QStringList{"T3", "T0", "T1", "T2"}));
    EXPECT_EQ(strip->bar.selectedTabIndex, 0);

    const QString t0 = TabCollectionViewItem::dragText(strip->bar.dataSource.items[1].id);
    // T1 is at index 2 and spans 480 to 720. Its middle is 600, so 610 means the gap after it,
    // target 3 in the order before the move; T0 leaves index 1 and lands at 2.
    dropText(row, t0, 240 * 2 + 130);  // past the middle of T1: before T2
    settle();
    EXPECT_EQ(titles(strip->bar), (QStringList{"T3", "T1", "T0", "T2"}));

    // T0 now sits at index 2. These drops give targets 2 and 3, the gaps on its two sides, and
    // neither moves it.
    dropText(row, t0, 240 * 2 + 10);  // just before itself
    dropText(row, t0, 240 * 3 + 10);  // just after itself
    settle();
    EXPECT_EQ(titles(strip->bar), (QStringList{"T3", "T1", "T0", "T2"}));
    EXPECT_TRUE(strip->recorder.events.isEmpty());
}

TEST(TabStripDrag, TextThatNamesNoTabIsOfferedTheMoveButRefused)
{
    const auto strip = stripOf(1106, 3);
    NonFocusingCollectionView& row = *strip->bar.collectionView();
    // One text is no id at all, the other a well-formed id that belongs to no tab. The enter event
    // is accepted for both, so the refusal comes only with the drop, when onDrop returns false.
    for (const QString& text : {QStringLiteral("plain words"), QUuid::createUuid().toString()}) {
        EXPECT_FALSE(row.onDrop(text, 0)) << text.toStdString();
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(10, 18), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&row, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
        dropText(row, text, 10);
    }
    settle();
    EXPECT_EQ(titles(strip->bar), (QStringList{"T0", "T1", "T2"}));
}

TEST(TabStripDrag, ClickingATabSelectsItAndTellsTheEditor)
{
    const auto strip = stripOf(1106, 3);
    strip->bar.simulateUserSelectionForTesting(0);
    EXPECT_EQ(strip->bar.selectedTabIndex, 0);
    EXPECT_TRUE(strip->bar.collectionView()->itemView(0)->isSelected());
    EXPECT_FALSE(strip->bar.collectionView()->itemView(2)->isSelected());
    EXPECT_EQ(strip->recorder.events, (QStringList{"select T0"}));
}

TEST(NewTabTemplates, ATemplateOpensAnEmptyUntitledTabNamedByItsLanguage)
{
    RecordedStrip strip({"A"}, 0);
    strip.bar.newFromTemplate(QStringLiteral("python"));
    ASSERT_EQ(strip.bar.documents().size(), 2);
    const std::shared_ptr<Document> made = strip.bar.documents().last();
    EXPECT_EQ(made->displayName(), QStringLiteral("Untitled.python"));
    EXPECT_TRUE(made->content().isEmpty());
    EXPECT_EQ(strip.bar.selectedTabIndex, 1);
    EXPECT_EQ(strip.recorder.events, (QStringList{"select Untitled.python", "add Untitled.python"}));
}

TEST(NewTabTemplates, EveryTemplateTabIsColouredByBothLayers)
{
    for (const NewTabTemplate& entry : NewTabTemplates::all()) {
        Document document;
        // The document has no file, so its extension must come from the untitled name. A template
        // added to the list fails here until both the tree-sitter and the rule-based highlighter
        // know its extension.
        document.untitledName = NewTabTemplates::untitledName(QLatin1String(entry.extension));
        const QString extension = DocumentExtension::of(document);
        EXPECT_TRUE(TreeSitterHighlighter::supportedExtensions().contains(extension)) << entry.extension;
        EXPECT_TRUE(TreeSitterHighlighter::languageID(extension).has_value()) << entry.extension;
        EXPECT_FALSE(SyntaxHighlighter::rules(extension).empty()) << entry.extension;
    }
}

TEST(NewTabTemplates, TheMenuOffersABlankFileThenTheFiveLanguages)
{
    TabBarController bar;
    TabBarRecorder recorder;
    bar.delegate = &recorder;
    // Made without a parent, the menu belongs to this pointer. It is declared after the controller
    // and is thus destroyed before it.
    std::unique_ptr<QMenu> menu(bar.makeTemplateMenu(nullptr));
    QStringList extensions;
    QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_TRUE(actions[1]->isSeparator());
    for (QAction* action : actions.mid(2))
        extensions << action->data().toString();
    EXPECT_EQ(extensions, (QStringList{"swift", "python", "javascript", "markdown", "json"}));
    // Action 0 is the blank file; 6 is the last language, because the separator takes index 1.
    actions[0]->trigger();
    actions[6]->trigger();
    EXPECT_EQ(titles(bar), (QStringList{"Untitled", "Untitled.json"}));
}
