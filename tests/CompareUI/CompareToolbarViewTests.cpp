/*
 * Checks the compare toolbar from its action identifiers to the pixels of its buttons. An action
 * can be looked up by raw value or by tag, owns one button on the toolbar, and reaches the
 * delegate together with that button when clicked. Button state such as the on tint or a temporary
 * tool tip is not permanent: setting a theme or applying the localization again overwrites it, so
 * an owner has to set it anew afterwards. Layout is read only after pending events have been
 * processed.
 */
#include <CompareUI/CompareChromeButton.h>
#include <CompareUI/CompareSymbol.h>
#include <CompareUI/CompareToolbarDelegate.h>
#include <CompareUI/CompareToolbarView.h>
#include <CompareUI/DefaultCompareLocalization.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the calls in the order they arrive, so tests can check both their number and their
// sequence.
struct RecordingToolbarDelegate final : CompareToolbarDelegate {
    void compareToolbar(CompareToolbarView*, CompareToolbarAction action, QAbstractButton* button) override
    {
        calls.push_back({action, button});
    }
    std::vector<std::pair<CompareToolbarAction, QAbstractButton*>> calls;
};

// Delivers the enter or leave event directly, so the result does not depend on where the real
// pointer is.
void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

TEST(CompareToolbarAction, RawValuesTagsAndLookups)
{
    ASSERT_EQ(allCompareToolbarActions.size(), 14u);
    for (std::size_t i = 0; i < allCompareToolbarActions.size(); ++i) {
        const CompareToolbarAction action = allCompareToolbarActions[i];
        // A tag equals the action's position in the list, so inserting or reordering actions
        // changes the tags that follow.
        EXPECT_EQ(tag(action), int(i));
        EXPECT_EQ(compareToolbarActionFromRawValue(rawValue(action)), action);
        EXPECT_EQ(compareToolbarActionFromTag(int(i)), action);
    }
    // The loop would still pass if the actions were reordered consistently; these two fixed values
    // would not.
    EXPECT_EQ(compareToolbarActionFromRawValue(u"next"), CompareToolbarAction::next);
    EXPECT_EQ(tag(CompareToolbarAction::next), 5);
    // The lookup is exact: a different case, an empty string, a trailing space or an unknown word
    // finds nothing.
    for (const char16_t* bad : {u"Next", u"", u"next ", u"delete"})
        EXPECT_EQ(compareToolbarActionFromRawValue(bad), std::nullopt);
    EXPECT_EQ(compareToolbarActionFromTag(-1), std::nullopt);
    // Valid tags run from 0 to 13, so 14 is the first one too large.
    EXPECT_EQ(compareToolbarActionFromTag(14), std::nullopt);
}

TEST(CompareToolbarView, CounterTexts)
{
    struct Case {
        std::optional<qsizetype> current;
        qsizetype total;
        QString text;
    };
    // The current position counts from 0 and is shown from 1, so 11 of 12 reads "12 / 12". A total
    // of 0 shows "0" even if a position is given, and a missing position shows a dash.
    const std::vector<Case> cases{
        {std::nullopt, 0, QStringLiteral("0")}, {2, 0, QStringLiteral("0")},
        {std::nullopt, 5, QStringLiteral("– / 5")}, {0, 5, QStringLiteral("1 / 5")},
        {11, 12, QStringLiteral("12 / 12")},
    };
    CompareToolbarView toolbar;
    // Until a counter is set the text is empty, not "0".
    EXPECT_EQ(toolbar.counterTextForTesting(), QString());
    for (const Case& c : cases) {
        toolbar.setCounter(c.current, c.total);
        EXPECT_EQ(toolbar.counterTextForTesting(), c.text) << c.total;
    }
}

TEST(CompareToolbarView, ClicksReachTheDelegateWithActionAndButton)
{
    CompareToolbarView toolbar;
    toolbar.resize(900, 30);
    RecordingToolbarDelegate delegate;
    // Without a delegate a click does nothing.
    QTest::mouseClick(toolbar.button(CompareToolbarAction::more), Qt::LeftButton);

    toolbar.setDelegate(&delegate);
    QTest::mouseClick(toolbar.button(CompareToolbarAction::more), Qt::LeftButton);
    QTest::mouseClick(toolbar.button(CompareToolbarAction::newComparison), Qt::LeftButton);
    // A disabled button swallows the click, so save must not appear among the calls.
    toolbar.setEnabled(false, CompareToolbarAction::save);
    QTest::mouseClick(toolbar.button(CompareToolbarAction::save), Qt::LeftButton);

    // Two of the four clicks count: the one before the delegate was set and the one on the
    // disabled button leave no trace.
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[0].first, CompareToolbarAction::more);
    EXPECT_EQ(delegate.calls[0].second, toolbar.button(CompareToolbarAction::more));
    EXPECT_EQ(delegate.calls[1].first, CompareToolbarAction::newComparison);
}

TEST(CompareToolbarView, EveryActionHasASizedButtonWithItsSymbol)
{
    CompareToolbarView toolbar;
    for (CompareToolbarAction action : allCompareToolbarActions) {
        CompareChromeButton* button = toolbar.button(action);
        ASSERT_NE(button, nullptr) << rawValue(action).toStdString();
        EXPECT_EQ(button->size(), QSize(28, 26));
        EXPECT_TRUE(button->hasImage()) << button->symbol().toStdString();
        // Clicking a button must not take the keyboard focus away from the widget that has it.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
}

TEST(CompareToolbarView, OnStateLastsUntilTheNextTheme)
{
    CompareToolbarView toolbar;
    const CompareTheme light = CompareTheme::light();
    // No theme has been set yet, so the light palette is the default one here.
    toolbar.setOn(true, CompareToolbarAction::syntax);
    EXPECT_EQ(toolbar.button(CompareToolbarAction::syntax)->tint(), light.accent);
    EXPECT_EQ(toolbar.button(CompareToolbarAction::find)->tint(), light.textSecondary);

    const CompareTheme dark = CompareTheme::dark();
    // Applying a theme gives the buttons their plain tint again, even one that was on. Whoever
    // tracks the on states must call setOn again afterwards, as done below.
    toolbar.setTheme(dark);
    EXPECT_EQ(toolbar.button(CompareToolbarAction::syntax)->tint(), dark.textSecondary);
    QColor hover = dark.textPrimary;
    // The hover colour is the primary text colour at 7% opacity. It is built with the same call so
    // that the stored alpha compares equal.
    hover.setAlphaF(0.07f);
    EXPECT_EQ(toolbar.button(CompareToolbarAction::syntax)->hoverBackground(), hover);
    toolbar.setOn(true, CompareToolbarAction::syntax);
    EXPECT_EQ(toolbar.button(CompareToolbarAction::syntax)->tint(), dark.accent);
    toolbar.setOn(false, CompareToolbarAction::syntax);
    EXPECT_EQ(toolbar.button(CompareToolbarAction::syntax)->tint(), dark.textSecondary);
}

TEST(CompareToolbarView, LocalizedToolTipsAndChip)
{
    CompareToolbarView toolbar;
    const auto& english = DefaultCompareLocalization::shared();
    for (CompareToolbarAction action : allCompareToolbarActions) {
        const QString text = english->compareString(toolTipKey(action));
        // A text equal to its key is taken to mean that the translation is absent.
        EXPECT_NE(text, toolTipKey(action)) << "no English text for " << rawValue(action).toStdString();
        EXPECT_EQ(toolbar.button(action)->toolTip(), text);
        EXPECT_EQ(toolbar.button(action)->accessibleName(), text);
    }
    // The chip pads its text with two spaces on either side. The localization keys are the Chinese
    // texts themselves.
    EXPECT_EQ(toolbar.ignoreChipTextForTesting(),
              QStringLiteral("  ") + english->compareString(QStringLiteral("忽略：空白 · 換行")) + QStringLiteral("  "));

    toolbar.setIgnoreSummary(QStringLiteral("Ignoring: case"));
    EXPECT_EQ(toolbar.ignoreChipTextForTesting(), QStringLiteral("  Ignoring: case  "));

    // A temporary tool tip lasts until the localization is applied again.
    toolbar.button(CompareToolbarAction::copyLeft)->setToolTip(QStringLiteral("Copy a.txt → b.txt"));
    toolbar.applyLocalization();
    EXPECT_EQ(toolbar.button(CompareToolbarAction::copyLeft)->toolTip(),
              english->compareString(QStringLiteral("複製右 → 左")));
}

TEST(CompareToolbarView, TheChipGivesWayFirstButKeeps120Pixels)
{
    CompareToolbarView toolbar;
    toolbar.setIgnoreSummary(QStringLiteral("Ignoring: whitespace, case, line endings and the trailing newline"));
    toolbar.resize(1400, 30);
    toolbar.show();
    // The layout settles while events are processed; widths read earlier could be stale.
    QApplication::processEvents();
    const QLabel* chip = toolbar.ignoreChipForTesting();
    const int wide = chip->width();
    EXPECT_GT(wide, 120);
    const int moreX = toolbar.button(CompareToolbarAction::more)->geometry().right();

    toolbar.resize(700, 30);
    QApplication::processEvents();
    // Going from 1400 to 700 pixels takes the space from the chip, down to 120 at the least, and
    // leaves the buttons alone.
    EXPECT_LT(chip->width(), wide);
    EXPECT_GE(chip->width(), 120);
    EXPECT_EQ(chip->height(), 18);
    // The buttons keep their size; "more" stays 8 pixels from the right edge.
    EXPECT_EQ(toolbar.button(CompareToolbarAction::find)->size(), QSize(28, 26));
    // Pixel 27 is the last column of a button 28 wide. With columns 692 to 699 as the margin, it
    // has to land on 691.
    EXPECT_EQ(toolbar.button(CompareToolbarAction::more)->mapTo(&toolbar, QPoint(27, 0)).x(), 700 - 8 - 1);
    EXPECT_NE(moreX, 0);

    toolbar.resize(300, 30);
    QApplication::processEvents();
    // Even when the toolbar is narrower than its content needs, the chip does not shrink below its
    // minimum.
    EXPECT_GE(chip->width(), 120);
}

TEST(CompareChromeButton, HoverHighlightOnlyWhenEnabled)
{
    CompareChromeButton button(QStringLiteral("ellipsis"));
    button.resize(28, 26);
    button.setHoverBackground(QColor(255, 0, 0));
    // Samples a point near the left edge at mid-height, where the background shows rather than the
    // symbol. The plain colour is taken before hovering as the reference.
    const auto corner = [&] { return button.grab().toImage().pixelColor(4, 13); };
    const QColor plain = corner();

    hover(&button, true);
    EXPECT_TRUE(button.isHovering());
    EXPECT_EQ(corner(), QColor(255, 0, 0));

    // The pointer is still inside at this point, so the highlight has to depend on the enabled
    // state as well as on hovering.
    button.setEnabled(false);
    EXPECT_EQ(corner(), plain);
    button.setEnabled(true);
    hover(&button, false);
    EXPECT_FALSE(button.isHovering());
    EXPECT_EQ(corner(), plain);
}

TEST(CompareSymbolButton, AMissingSymbolLeavesTheButtonBlank)
{
    CompareSymbolButton missing(QStringLiteral("no.such.symbol"));
    missing.resize(24, 22);
    EXPECT_FALSE(missing.hasImage());
    // An unknown name yields a null pixmap, not a substitute picture, which is why the button can
    // stay blank.
    EXPECT_TRUE(CompareSymbol::pixmap(QStringLiteral("no.such.symbol"), Qt::black, QSize(16, 16)).isNull());
    const QImage blank = missing.grab().toImage();
    // With nothing drawn, the centre has the same colour as a pixel near the corner.
    EXPECT_EQ(blank.pixelColor(12, 11), blank.pixelColor(1, 1));

    // A present symbol is drawn in its tint.
    CompareSymbolButton present(QStringLiteral("square.fill"));
    present.resize(24, 22);
    present.setTint(QColor(0, 128, 0));
    EXPECT_EQ(present.grab().toImage().pixelColor(12, 11), QColor(0, 128, 0));
}
