#include "ToolbarTestSupport.h"

#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/FlatToolbarSetup.h>
#include <Korvex/Toolbar/FlatToolbarView.h>
#include <Korvex/Toolbar/ToolbarCustomizationController.h>
#include <Korvex/Toolbar/ToolbarCustomizationModel.h>

#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using ID = FlatToolbarItemID;

QList<ID> idsOf(const QList<FlatToolbarItemSpec>& toolbarItems)
{
    QList<ID> ids;
    for (const FlatToolbarItemSpec& toolbarItem : toolbarItems)
        ids.append(toolbarItem.id);
    return ids;
}

ToolbarCustomizationModel defaultModel()
{
    // Labels stay source texts, so the search is the same in every interface language.
    return ToolbarCustomizationModel(FlatToolbarCatalog::defaultItems(), [](const QString& text) { return text; });
}

TEST(ToolbarCustomizationModelTest, AvailableIsTheRestOfTheCatalogFilteredBySearch)
{
    ToolbarCustomizationModel model = defaultModel();
    EXPECT_EQ(model.current().size(), 21);
    ASSERT_EQ(model.available().size(), 91);
    EXPECT_EQ(model.available().first().id, ID::newWindow);
    EXPECT_EQ(model.available().last().id, ID::moveTabRight);

    model.setSearchText(QStringLiteral("   "));
    EXPECT_EQ(model.available().size(), 91);
    // By raw identifier, ignoring case ...
    model.setSearchText(QStringLiteral(" BOOKMARK "));
    EXPECT_EQ(idsOf(model.available()),
              (QList<ID>{ID::toggleBookmark, ID::nextBookmark, ID::previousBookmark, ID::clearBookmarks}));
    // ... and by label.
    model.setSearchText(QStringLiteral("書籤"));
    EXPECT_EQ(model.available().size(), 4);
    model.setSearchText(QStringLiteral("markdown wysiwyg"));
    EXPECT_EQ(idsOf(model.available()), QList<ID>{ID::markdownWYSIWYG});
}

TEST(ToolbarCustomizationModelTest, EditingKeepsEachCommandOnOneSide)
{
    ToolbarCustomizationModel model = defaultModel();
    model.setSearchText(QStringLiteral("zoom"));
    ASSERT_EQ(model.available().size(), 3);
    EXPECT_EQ(model.add(1), 21);
    EXPECT_EQ(model.current().last().id, ID::zoomOut);
    EXPECT_EQ(idsOf(model.available()), (QList<ID>{ID::zoomIn, ID::zoomReset}));
    EXPECT_EQ(model.add(5), std::nullopt);

    EXPECT_EQ(model.moveUp(21), 20);
    EXPECT_EQ(model.current()[20].id, ID::zoomOut);
    EXPECT_EQ(model.moveUp(0), std::nullopt);
    EXPECT_EQ(model.moveDown(21), std::nullopt);
    EXPECT_EQ(model.moveDown(20), 21);

    // Removing selects the available row at the removed index, or the last one.
    bool removed = false;
    EXPECT_EQ(model.remove(21, &removed), 2);
    EXPECT_TRUE(removed);
    EXPECT_EQ(idsOf(model.available()), (QList<ID>{ID::zoomIn, ID::zoomOut, ID::zoomReset}));
    EXPECT_EQ(model.remove(40, &removed), std::nullopt);
    EXPECT_FALSE(removed);

    // A current list never holds a command twice nor more, whatever it starts from.
    const ToolbarCustomizationModel odd({*FlatToolbarCatalog::entry(ID::cut), *FlatToolbarCatalog::entry(ID::cut)});
    EXPECT_EQ(idsOf(odd.current()), QList<ID>{ID::cut});

    model.setSearchText(QString());
    model.reset();
    EXPECT_EQ(model.currentIDs(), FlatToolbarCatalog::defaultItemIDs());
}

TEST(ToolbarCustomizationModelTest, ButtonsFollowTheSelections)
{
    const ToolbarCustomizationModel model = defaultModel();
    using Buttons = ToolbarCustomizationModel::Buttons;
    EXPECT_EQ(model.buttons(-1, -1), Buttons{});
    EXPECT_EQ(model.buttons(0, -1), (Buttons{.add = true}));
    EXPECT_EQ(model.buttons(-1, 0), (Buttons{.remove = true, .moveDown = true}));
    EXPECT_EQ(model.buttons(-1, 10), (Buttons{.remove = true, .moveUp = true, .moveDown = true}));
    EXPECT_EQ(model.buttons(-1, 20), (Buttons{.remove = true, .moveUp = true}));
}

class ToolbarCustomizationDialogTest : public ToolbarFixture {};

TEST_F(ToolbarCustomizationDialogTest, StartsFromTheSettingsAndAppliesOnOK)
{
    FlatToolbarView* toolbar = FlatToolbarSetup::setupFlatToolbar(*editor, host);
    settings().set(FlatToolbarCatalog::hiddenKey, QJsonArray{QStringLiteral("print")});
    ToolbarCustomizationController dialog(*editor);
    QListWidget* available = dialog.availableListForTesting();
    QListWidget* current = dialog.currentListForTesting();
    EXPECT_EQ(current->count(), 20);
    EXPECT_EQ(available->count(), 92);
    EXPECT_FALSE(dialog.addButtonForTesting()->isEnabled());
    EXPECT_FALSE(dialog.upButtonForTesting()->isEnabled());

    QTest::keyClicks(dialog.searchFieldForTesting(), QStringLiteral("macroRec"));
    ASSERT_EQ(available->count(), 1);
    available->setCurrentRow(0);
    EXPECT_TRUE(dialog.addButtonForTesting()->isEnabled());
    QTest::mouseClick(dialog.addButtonForTesting(), Qt::LeftButton);
    EXPECT_EQ(available->count(), 0);
    EXPECT_EQ(current->count(), 21);
    EXPECT_EQ(current->currentRow(), 20);
    EXPECT_TRUE(dialog.upButtonForTesting()->isEnabled());
    EXPECT_FALSE(dialog.downButtonForTesting()->isEnabled());

    QTest::mouseClick(dialog.okButtonForTesting(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QList<ID> expected = FlatToolbarCatalog::defaultItemIDs();
    expected.removeAll(ID::print);
    expected.append(ID::macroRecord);
    QJsonArray raw;
    for (const ID id : expected)
        raw.append(FlatToolbarItemIDs::rawValue(id));
    EXPECT_EQ(settings().object(FlatToolbarCatalog::orderKey).toArray(), raw);
    EXPECT_FALSE(settings().hasStoredValue(FlatToolbarCatalog::hiddenKey));
    expected.append(ID::more);
    EXPECT_EQ(toolbar->itemIDs(), expected);
}

// The dialog's own texts follow the interface language like its rows do.
TEST_F(ToolbarCustomizationDialogTest, TextsAreInTheChosenLanguage)
{
    settings().setString(QStringLiteral("AppLanguage"), QStringLiteral("english"));
    ToolbarCustomizationController dialog(*editor);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Customize Toolbar…"));
    EXPECT_EQ(dialog.cancelButtonForTesting()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.okButtonForTesting()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.resetButtonForTesting()->text(), QStringLiteral("Reset Toolbar"));
}

TEST_F(ToolbarCustomizationDialogTest, ResetThenCancelStoresNothing)
{
    FlatToolbarSetup::applyToolbarOrder(*editor, {ID::cut});
    ToolbarCustomizationController dialog(*editor);
    QTest::mouseClick(dialog.resetButtonForTesting(), Qt::LeftButton);
    EXPECT_EQ(dialog.currentListForTesting()->count(), 21);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings().object(FlatToolbarCatalog::orderKey).toArray(), QJsonArray{QStringLiteral("cut")});
}

} // namespace
