// Self-tests of the tab width: the strip's width rule, a lone strip with four
// and then ten tabs, and an editor window's tabs following the window's width.
#include "FailureDetails.h"
#include "OffscreenEditorWindow.h"
#include "SelfTestRunner.h"

#include <Korvex/Chrome/NonFocusingCollectionView.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Chrome/TabCollectionViewItem.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorViewController.h>

#include <algorithm>
#include <cmath>

namespace {

using FailureDetails::decimal;

// Zero stands for a missing collection view, so the width checks fail with a readable number
// instead of crashing.
double itemWidth(const TabBarController& strip)
{
    return strip.collectionView() ? strip.collectionView()->itemWidth() : 0;
}

// Can be null, for a missing collection view or for an index without an item view, so callers test
// the result before using it.
TabCollectionViewItem* tabItem(const TabBarController& strip, qsizetype index)
{
    return strip.collectionView() ? strip.collectionView()->itemView(index) : nullptr;
}

// Measures the tab's own widget, where itemWidth reads the value held by the collection view. A
// missing item gives 0, which is near neither 198.5 nor 160.
double tabViewWidth(const TabBarController& strip, qsizetype index)
{
    const TabCollectionViewItem* item = tabItem(strip, index);
    return item ? item->width() : 0;
}

// The limit is exclusive: for 198.5, widths above 197.5 and below 199.5 pass. Widget widths are
// whole numbers and cannot be 198.5, so both 198 and 199 have to be accepted.
bool near(double width, double expected)
{
    return std::abs(width - expected) < 1;
}

} // namespace

// Checks the width rule first as plain arithmetic and then on a real strip, so a failure tells a
// wrong rule from a rule that was not applied.
void SelfTestRunner::testTabSizing()
{
    // The rule the strip applies, on the collection width of a 900-point strip.
    constexpr double collection = 794;
    // An even share would be 794 / 2 = 397, so 240 can only come from the upper limit.
    const double two = TabBarController::tabWidth(collection, 2);
    check(two == 240, QStringLiteral("Two tabs use the maximum width"), [&] { return QStringLiteral("width=") + decimal(two); });
    // 794 / 4 = 198.5 lies between the limits of 160 and 240 and is exact in binary, so comparing
    // with == works.
    const double four = TabBarController::tabWidth(collection, 4);
    check(four == collection / 4, QStringLiteral("Four tabs share the available width"),
          [&] { return QStringLiteral("width=") + decimal(four); });
    // An even share would be 79.4. This asks only that the result is not below compactWidth; the
    // exact minimum is left to the next case.
    const double ten = TabBarController::tabWidth(collection, 10);
    check(ten >= TabCollectionViewItem::compactWidth, QStringLiteral("Ten tabs stay above the text threshold"),
          [&] { return QStringLiteral("width=") + decimal(ten); });
    // The even share is 0.794, so 160 can only come from the lower limit.
    const double many = TabBarController::tabWidth(collection, 1000);
    check(many == 160, QStringLiteral("Very many tabs stop at the minimum width"),
          [&] { return QStringLiteral("width=") + decimal(many); });

    // Shown off screen: only a shown strip is laid out when its frame changes.
    TabBarController strip;
    QWidget* view = strip.view();
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    view->setGeometry(0, 0, 900, 36);
    for (int i = 0; i < 4; ++i)
        strip.addTab(std::make_shared<Document>(), false, true);
    const double fourWide = itemWidth(strip);
    // Four times 198.5 is 794, the collection width used above, which leaves 106 of the strip's
    // 900 points for everything else.
    check(near(fourWide, 198.5), QStringLiteral("Tab bar applies the calculated width"),
          [&] { return QStringLiteral("width=") + decimal(fourWide); });
    const TabCollectionViewItem* wide = tabItem(strip, 0);
    check(wide && wide->isCompact() == false, QStringLiteral("Wide tabs keep their titles"));

    for (int i = 0; i < 6; ++i)
        strip.addTab(std::make_shared<Document>(), false, true);
    // Crowded tabs keep a shortened title and the row scrolls instead.
    const double crowded = itemWidth(strip);
    // Ten tabs reach the fixed minimum, not a share, so the value is compared exactly.
    check(crowded == 160, QStringLiteral("Crowded tabs stop at the minimum width"),
          [&] { return QStringLiteral("width=") + decimal(crowded); });
    // Index 9 is the last of the ten tabs. At 160 each they need at least 1600 points, far more
    // than the 794 available.
    const TabCollectionViewItem* narrow = tabItem(strip, 9);
    check(narrow && narrow->isCompact() == false, QStringLiteral("Crowded tabs keep their titles"));
}

void SelfTestRunner::testTabResizeLayout()
{
    OffscreenEditorWindow window(QStringLiteral("tabresize"), QSize(900, 600),
                                 OffscreenEditorWindow::untitled(QStringLiteral("Tabbed")));
    TabBarController* strip = window.tabBar();
    // The strip is tested here and again after the resize, where a missing one ends the test with
    // a named failure.
    if (strip) {
        for (int i = 1; i <= 3; ++i)
            strip->addTab(OffscreenEditorWindow::untitled(QStringLiteral("Tab %1").arg(i)), false, true);
    }
    window.resize(QSize(900, 600), 0.25);
    if (!strip || !strip->collectionView()) {
        check(false, QStringLiteral("Tab bar is available for resize test"));
        return;
    }
    // Reads the width at the moment of the call, so the same helper serves before the window
    // shrinks and after it grows back.
    const auto firstWidthIs = [&](double expected, const QString& name) {
        const double width = tabViewWidth(*strip, 0);
        check(near(width, expected), name, [&] { return QStringLiteral("width=") + decimal(width); });
    };
    firstWidthIs(198.5, QStringLiteral("Four tabs share a 900pt window"));

    window.resize(QSize(700, 600), 0.25);
    // Counted after the resize: the first document and the three added tabs.
    const qsizetype count = window.tabCount();
    check(count == 4, QStringLiteral("Resize keeps every tab in the data source"));
    qsizetype visible = 0;
    QList<double> widths;
    // A tab without an item view adds to neither the count nor the list. The width check also asks
    // for four entries, since all_of is true for an empty list.
    for (qsizetype i = 0; i < count; ++i) {
        if (tabItem(*strip, i)) {
            ++visible;
            widths.append(tabViewWidth(*strip, i));
        }
    }
    check(visible == 4, QStringLiteral("Resize keeps every tab visible"), [&] { return QStringLiteral("visible=%1").arg(visible); });
    // A 700-point window's share (148.5) is below the minimum tab width: the
    // tabs keep the minimum and the row scrolls.
    check(widths.size() == 4 && std::all_of(widths.begin(), widths.end(), [](double width) { return near(width, 160); }),
          QStringLiteral("Resize shrinks all tabs to the new shared width"), [&] { return FailureDetails::decimalList(widths); });
    if (const TabCollectionViewItem* last = tabItem(*strip, 3)) {
        const double maxX = last->geometry().x() + last->geometry().width();
        const double bounds = strip->collectionView()->width();
        check(maxX <= bounds + 0.5, QStringLiteral("The last tab stays inside the visible strip"),
              [&] { return QStringLiteral("maxX=%1 width=%2").arg(decimal(maxX), decimal(bounds)); });
    }

    window.resize(QSize(900, 600), 0.25);
    // The tabs go from the 160 minimum back to 198.5, so growing has to be followed as well as
    // shrinking.
    firstWidthIs(198.5, QStringLiteral("Tabs expand again when the window grows"));
}
