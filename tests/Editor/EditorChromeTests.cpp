// The places of an editor window without an editor: stub features fill them
// with plain widgets and the chrome stacks, measures and forgets them.
#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/StatusLine.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A feature that puts one bar on top and remembers where it was placed.
struct StubBar {
    StubBar(EditorChrome& chrome, QWidget& root, double height, bool spansWindow)
        : owner(std::make_unique<QObject>())
        , widget(new QWidget(&root))
    {
        chrome.addTopBar(owner.get(), {
            .widget = [this]() -> QWidget* { return widget; },
            .height = height,
            .spansWindow = spansWindow,
            .place = [this](const QRect& frame) { placed = frame; },
        });
    }
    std::unique_ptr<QObject> owner;
    QWidget* widget;
    QRect placed;
};

class EditorChromeTest : public ::testing::Test {
protected:
    EditorChromeTest() { root.resize(900, 620); }
    EditorRootView root{nullptr};
    EditorChrome chrome;
};

} // namespace

TEST_F(EditorChromeTest, ShownBarsStackUnderTheWindowChromeInTheOrderTheyCame)
{
    StubBar find(chrome, root, 36, true);
    StubBar toolbar(chrome, root, 30, false);
    EXPECT_EQ(chrome.topBarsHeight(), 66);
    EXPECT_EQ(chrome.areaBarsHeight(), 30);

    // Under a 62-point toolbar and tab strip, beside a 250-point sidebar.
    chrome.placeTopBars(62, 900, 250, 500);
    EXPECT_EQ(find.placed, QRect(0, 62, 900, 36));
    EXPECT_EQ(toolbar.placed, QRect(250, 98, 500, 30));

    // A hidden bar takes no room and is not placed: the next one moves up.
    find.widget->hide();
    toolbar.placed = {};
    EXPECT_EQ(chrome.topBarsHeight(), 30);
    chrome.placeTopBars(62, 900, 250, 500);
    EXPECT_EQ(toolbar.placed, QRect(250, 62, 500, 30));
}

TEST_F(EditorChromeTest, AFeatureThatGoesLeavesEveryPlaceItFilled)
{
    auto feature = std::make_unique<QObject>();
    auto* bar = new QWidget(&root);
    bool wanted = true;
    QRect columnFrame;
    bool columnShown = false;
    chrome.addTopBar(feature.get(), {.widget = [bar] { return bar; }, .height = 30, .place = [](const QRect&) {}});
    chrome.setSideColumn(feature.get(), {
        .width = 92,
        .wanted = [&wanted] { return wanted; },
        .place = [&](const QRect& frame, bool shown) {
            columnFrame = frame;
            columnShown = shown;
        },
        .isSwitchedOn = [&wanted] { return wanted; },
    });
    auto* page = new QWidget(&root);
    chrome.setSplitColumn(feature.get(), {
        .widget = [page] { return page; },
        .open = [] { return true; },
        .close = [] {},
        .fillsArea = [] { return true; },
        .followLayout = [](double) {},
        .takesTypedText = [page](const QWidget* focused) { return focused == page; },
    });
    chrome.addStatusItem(feature.get(), [](StatusLine::Inputs& inputs) { inputs.diagnostics = 3; });
    chrome.setWindowBars(feature.get(), [] { return 62.0; });

    EXPECT_EQ(chrome.sideColumnWidth(), 92);
    EXPECT_TRUE(chrome.isSideColumnSwitchedOn());
    EXPECT_EQ(chrome.windowBarsHeight(), 62);
    chrome.placeSideColumn(658, 98, 500, true);
    EXPECT_EQ(columnFrame, QRect(658, 98, 92, 500));
    EXPECT_TRUE(columnShown);
    // Not allowed (a grid of panes) or not wanted: placed hidden, no width taken.
    chrome.placeSideColumn(658, 98, 500, false);
    EXPECT_FALSE(columnShown);
    wanted = false;
    EXPECT_EQ(chrome.sideColumnWidth(), 0);
    wanted = true;

    EXPECT_EQ(chrome.splitColumnWidget(), page);
    EXPECT_TRUE(chrome.splitColumnFillsArea());
    EXPECT_TRUE(chrome.takesTypedText(page));
    EXPECT_FALSE(chrome.takesTypedText(bar));
    StatusLine::Inputs inputs;
    chrome.fillStatus(inputs);
    EXPECT_EQ(inputs.diagnostics, 3);

    feature.reset();
    EXPECT_EQ(chrome.topBarsHeight(), 0);
    EXPECT_EQ(chrome.windowBarsHeight(), 0);
    EXPECT_EQ(chrome.sideColumnWidth(), 0);
    EXPECT_FALSE(chrome.isSideColumnSwitchedOn());
    EXPECT_EQ(chrome.splitColumnWidget(), nullptr);
    EXPECT_FALSE(chrome.splitColumnFillsArea());
    EXPECT_FALSE(chrome.openSplitColumn());
    EXPECT_FALSE(chrome.takesTypedText(page));
    StatusLine::Inputs untouched;
    chrome.fillStatus(untouched);
    EXPECT_EQ(untouched.diagnostics, 0);
}

TEST_F(EditorChromeTest, TheBottomBarTakesTheFullWidthAtTheBottomWhileShownAndNoRoomWhileHidden)
{
    auto owner = std::make_unique<QObject>();
    auto* bar = new QWidget(&root);
    bar->show();
    std::vector<QRect> placed;
    chrome.setBottomBar(owner.get(), {
        .widget = [bar] { return bar; },
        .height = 22,
        .place = [&placed](const QRect& frame) { placed.push_back(frame); },
    });
    EXPECT_EQ(chrome.bottomBarHeight(), 22);
    chrome.placeBottomBar(QRectF(0, 598, 900, 22));

    // Hidden, it is still placed, with no height, at the very bottom.
    bar->hide();
    EXPECT_EQ(chrome.bottomBarHeight(), 0);
    chrome.placeBottomBar(QRectF(0, 620, 900, 0));
    EXPECT_EQ(placed, (std::vector<QRect>{QRect(0, 598, 900, 22), QRect(0, 620, 900, 0)}));

    // Gone with its owner: no room and nothing to place.
    bar->show();
    owner.reset();
    EXPECT_EQ(chrome.bottomBarHeight(), 0);
    chrome.placeBottomBar(QRectF(0, 598, 900, 22));
    EXPECT_EQ(placed.size(), 2u);
}

TEST_F(EditorChromeTest, TheFirstOverrideWithSomethingToSayTakesTheWholeStatusLine)
{
    auto quiet = std::make_unique<QObject>();
    auto reading = std::make_unique<QObject>();
    auto later = std::make_unique<QObject>();
    QString readingText;
    chrome.addStatusOverride(quiet.get(), [] { return QString(); });
    chrome.addStatusOverride(reading.get(), [&readingText] { return readingText; });
    chrome.addStatusOverride(later.get(), [] { return QStringLiteral("later"); });

    // An override with nothing to say is passed over; the first that has one wins.
    EXPECT_EQ(chrome.statusOverride(), QStringLiteral("later"));
    readingText = QStringLiteral("reading 40%");
    EXPECT_EQ(chrome.statusOverride(), QStringLiteral("reading 40%"));

    reading.reset();
    later.reset();
    EXPECT_TRUE(chrome.statusOverride().isEmpty());
}
