#include "PreferencesTestSupport.h"

#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Preferences/ColorWell.h>
#include <Korvex/Preferences/FramedContentView.h>
#include <Korvex/Preferences/PreferencesWindowController.h>
#include <Korvex/Preferences/ThemeEditorWindowController.h>
#include <Korvex/Preferences/ThemeFiles.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ThemeEditorTest = PreferencesTest;

int customCount(const QString& name)
{
    int count = 0;
    for (const EditorTheme& theme : ThemeManager::shared().customEditorThemes())
        count += theme.name == name ? 1 : 0;
    return count;
}

TEST_F(ThemeEditorTest, TheGridHoldsEveryKeyInThreeColumnsOfTwelveRows)
{
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    EXPECT_EQ(&editor, &ThemeEditorWindowController::shared(host));  // one window
    ASSERT_EQ(editor.tokenOrder.size(), 35);
    EXPECT_EQ(editor.tokenOrder.first(), QStringLiteral("background"));
    EXPECT_EQ(editor.tokenOrder[12], QStringLiteral("selection"));
    EXPECT_EQ(editor.tokenOrder.last(), QStringLiteral("info"));
    QStringList sortedOrder = editor.tokenOrder;
    QStringList themeKeys = EditorTheme::colorKeys();
    sortedOrder.sort();
    themeKeys.sort();
    EXPECT_EQ(sortedOrder, themeKeys);  // every key of the theme model, each once
    EXPECT_EQ(editor.wells.size(), 35);
    EXPECT_EQ(editor.window()->size(), QSize(1100, 560));

    auto* content = editor.window()->findChild<FramedContentView*>();
    ASSERT_NE(content, nullptr);
    struct Cell {
        int index;
        QRectF frame;
    };
    for (const Cell& cell : {Cell{0, {165, 455, 105, 24}}, Cell{11, {165, 125, 105, 24}},
                             Cell{12, {515, 455, 105, 24}}, Cell{34, {865, 155, 105, 24}}}) {
        const ColorWell* well = editor.wells.value(editor.tokenOrder[cell.index]);
        EXPECT_EQ(content->frameOf(well), cell.frame) << cell.index;
        EXPECT_EQ(well->geometry(), QRect(int(cell.frame.x()), 560 - int(cell.frame.y()) - 24, 105, 24));
    }
    // Resizing keeps every control at its distance from the bottom edge.
    editor.open();
    editor.window()->resize(1200, 700);
    settle();
    EXPECT_EQ(content->height(), 700);
    const ColorWell* first = editor.wells.value(QStringLiteral("background"));
    EXPECT_EQ(first->geometry().bottom() + 1, content->height() - 455);
    editor.closeWindow();
}

TEST_F(ThemeEditorTest, OpeningWhileFollowingALightSystemShowsTheLightDefault)
{
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    editor.open();
    EXPECT_EQ(editor.nameField->text(), QStringLiteral("VS Code Light+"));
    EXPECT_FALSE(editor.darkCheckbox->isChecked());
    EXPECT_EQ(editor.currentTheme(), [] {
        EditorTheme expected = EditorTheme::defaultLight();
        for (QString& colour : expected.colors)
            colour = colour.toUpper();
        return expected;
    }());
    editor.closeWindow();
    EXPECT_FALSE(editor.window()->isVisible());
}

TEST_F(ThemeEditorTest, MissingColoursShowBlackAndTheEditedThemeHasEveryKeyInUpperCase)
{
    ThemeManager::shared().setEditorTheme(EditorTheme::dracula());  // no regex, no escape
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    editor.wells.value(QStringLiteral("regex"))->setColor(Qt::red);
    editor.nameField->setText(QStringLiteral("unsaved edit"));
    editor.open();  // every opening drops edits neither previewed nor saved
    EXPECT_EQ(editor.nameField->text(), QStringLiteral("Dracula"));
    EXPECT_EQ(editor.wells.value(QStringLiteral("regex"))->color(), QColor(Qt::black));
    EXPECT_EQ(editor.wells.value(QStringLiteral("escape"))->color(), QColor(Qt::black));

    editor.nameField->setText(QStringLiteral(" \t\n "));
    const EditorTheme edited = editor.currentTheme();
    EXPECT_EQ(edited.name, QStringLiteral("Custom Theme"));
    EXPECT_TRUE(edited.isDark);
    EXPECT_EQ(edited.colors.keys(), [] {
        QStringList keys = EditorTheme::colorKeys();
        keys.sort();
        return keys;
    }());
    for (const QString& colour : edited.colors)
        EXPECT_EQ(colour, colour.toUpper());
    EXPECT_EQ(edited.colors.value(QStringLiteral("regex")), QStringLiteral("#000000"));
    EXPECT_EQ(edited.colors.value(QStringLiteral("background")),
              EditorTheme::dracula().colors.value(QStringLiteral("background")).toUpper());
}

TEST_F(ThemeEditorTest, PreviewChoosesTheEditedThemeWithoutKeepingIt)
{
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    editor.open();
    editor.nameField->setText(QStringLiteral("Trial"));
    editor.darkCheckbox->setChecked(true);
    editor.colorChanged();  // a changed well alone does nothing
    EXPECT_EQ(themePosts, 0);
    editor.previewTheme();
    EXPECT_EQ(ThemeManager::shared().editorTheme().name, QStringLiteral("Trial"));
    EXPECT_EQ(ThemeManager::shared().appMode(), ThemeMode::dark);
    EXPECT_TRUE(ThemeManager::shared().customEditorThemes().isEmpty());
    EXPECT_EQ(host.menuRefills, 0);
}

TEST_F(ThemeEditorTest, ClosingWithoutSavingPutsTheChoiceFromBeforeThePreviewBack)
{
    ThemeManager& themes = ThemeManager::shared();
    struct Case {
        const char* name;
        std::function<void()> choose;
    };
    const Case cases[] = {
        {"a chosen theme", [&themes] { themes.setEditorTheme(EditorTheme::dracula()); }},
        {"the system's", [&themes] { themes.useSystemEditorTheme(); }},
        {"a pinned mode", [&themes] {
             themes.useSystemEditorTheme();
             themes.setAppMode(ThemeMode::dark);
         }},
    };
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    for (const Case& test : cases) {
        test.choose();
        const EditorTheme resolved = themes.resolvedEditorTheme();
        const bool chosen = themes.hasChosenEditorTheme();
        const ThemeMode mode = themes.appMode();
        editor.open();
        editor.wells.value(QStringLiteral("background"))->setColor(QColor(0x12, 0x34, 0x56));
        editor.previewTheme();
        editor.wells.value(QStringLiteral("keyword"))->setColor(QColor(0x65, 0x43, 0x21));
        editor.previewTheme();  // a second preview still goes back to before the first
        ASSERT_EQ(themes.resolvedEditorTheme().colors.value(QStringLiteral("background")), QStringLiteral("#123456"));
        editor.closeWindow();
        EXPECT_FALSE(editor.window()->isVisible()) << test.name;
        EXPECT_EQ(themes.resolvedEditorTheme(), resolved) << test.name;
        EXPECT_EQ(themes.hasChosenEditorTheme(), chosen) << test.name;
        EXPECT_EQ(themes.appMode(), mode) << test.name;
    }

    // A saved or exported theme stays when the window closes; so does a closing
    // without any preview.
    for (void (ThemeEditorWindowController::*keep)() :
         {&ThemeEditorWindowController::saveAndApply, &ThemeEditorWindowController::exportTheme}) {
        themes.setEditorTheme(EditorTheme::dracula());
        editor.open();
        editor.wells.value(QStringLiteral("background"))->setColor(QColor(0x12, 0x34, 0x56));
        editor.previewTheme();
        (editor.*keep)();
        editor.closeWindow();
        EXPECT_EQ(themes.resolvedEditorTheme().colors.value(QStringLiteral("background")), QStringLiteral("#123456"));
        editor.open();
        editor.closeWindow();
        EXPECT_EQ(themes.resolvedEditorTheme().colors.value(QStringLiteral("background")), QStringLiteral("#123456"));
    }
}

TEST_F(ThemeEditorTest, SavingTwiceKeepsOneCustomThemeAndRefreshesTheMenuAndPreferences)
{
    PreferencesWindowController prefs(host);
    PreferencesWindowController::sharedInstance = &prefs;
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    editor.open();
    editor.nameField->setText(QStringLiteral("  My Dark Theme "));
    editor.darkCheckbox->setChecked(true);
    editor.saveAndApply();
    EXPECT_EQ(themePosts, 2);
    editor.wells.value(QStringLiteral("keyword"))->setColor(QColor(0xAB, 0xCD, 0xEF));
    editor.saveAndApply();
    PreferencesWindowController::sharedInstance = nullptr;

    EXPECT_EQ(customCount(QStringLiteral("My Dark Theme")), 1);
    const EditorTheme saved = ThemeManager::shared().customEditorThemes().last();
    EXPECT_EQ(saved.colors.value(QStringLiteral("keyword")), QStringLiteral("#ABCDEF"));
    EXPECT_EQ(ThemeManager::shared().editorTheme(), saved);
    EXPECT_EQ(host.menuRefills, 2);
    EXPECT_EQ(prefs.editorThemePopup->currentText(), QStringLiteral("My Dark Theme"));
    EXPECT_EQ(prefs.editorThemePopup->findText(QStringLiteral("My Dark Theme")),
              prefs.editorThemePopup->findText(QStringLiteral("Nord")) + 1);
    EXPECT_TRUE(editor.window()->isVisible());  // the window stays open
    editor.closeWindow();
}

TEST_F(ThemeEditorTest, ExportChoosesTheEditedThemeAndHandsItToTheShell)
{
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    editor.open();
    editor.nameField->setText(QStringLiteral("Exported"));
    editor.exportTheme();
    EXPECT_EQ(host.exportRequests, 1);
    EXPECT_EQ(ThemeManager::shared().editorTheme(), editor.currentTheme());
    EXPECT_TRUE(ThemeManager::shared().customEditorThemes().isEmpty());
    editor.closeWindow();
}

TEST_F(ThemeEditorTest, TextsFollowTheInterfaceLanguageOfTheFirstOpening)
{
    settings().setString(QStringLiteral("AppLanguage"), QStringLiteral("english"));
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(host);
    editor.open();
    EXPECT_EQ(editor.window()->windowTitle(), QStringLiteral("Edit Custom Theme"));
    EXPECT_EQ(editor.darkCheckbox->text(), QStringLiteral("Dark Theme"));
    EXPECT_EQ(editor.nameField->placeholderText(), QStringLiteral("e.g. My Dark Theme"));
    QStringList buttons;
    for (const QPushButton* button : editor.window()->findChildren<QPushButton*>())
        if (!qobject_cast<const ColorWell*>(button))
            buttons.append(button->text());
    EXPECT_EQ(buttons, (QStringList{"Preview", "Save and Apply", "Export…", "Close"}));
    editor.closeWindow();
}

} // namespace
