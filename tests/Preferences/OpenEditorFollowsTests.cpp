#include "PreferencesTestSupport.h"

#include <tests/support/FakeEditorHost.h>
#include <Korvex/Editor/EditorAutoSave.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>

#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Preferences/ColorWell.h>
#include <Korvex/Preferences/DoubleSlider.h>
#include <Korvex/Preferences/FontFamilyChoices.h>
#include <Korvex/Preferences/PreferencesWindowController.h>
#include <Korvex/Preferences/Stepper.h>
#include <Korvex/Preferences/ThemeEditorWindowController.h>

#include <Korvex/Appearance/HexColor.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include <functional>

namespace {

// An editor window's controller, built but never shown, beside the preferences
// window: whatever the user changes in the window reaches the editor through the
// notifications alone.
class OpenEditorFollowsTest : public PreferencesTest {
public:
    EditorTextView& view() { return *editor->editorTextView(); }
    FakeEditorHost editorHost;
    std::unique_ptr<EditorViewController> editor;

protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        editor = EditorFeatureTable::makeEditor(editorHost);
        editor->view();
        prefs = std::make_unique<PreferencesWindowController>(host);
    }
    void TearDown() override
    {
        prefs.reset();
        editor.reset();
        PreferencesTest::TearDown();
    }
    std::unique_ptr<PreferencesWindowController> prefs;
};

TEST_F(OpenEditorFollowsTest, EveryEditorSettingReachesAnOpenEditor)
{
    struct Case {
        const char* name;
        std::function<void(PreferencesWindowController&)> act;
        std::function<bool(OpenEditorFollowsTest&)> follows;
    };
    const QList<Case> cases{
        {"font size", [](auto& p) { p.fontSlider->setDoubleValue(20); },
         [](auto& t) { return qFuzzyCompare(t.view().font().pointSizeF(), 20 * 72.0 / 96.0); }},
        {"word wrap", [](auto& p) { p.wrapCheckbox->click(); }, [](auto& t) { return !t.view().wordWrap(); }},
        {"line numbers", [](auto& p) { p.lineNumbersCheckbox->click(); },
         [](auto& t) { return !t.view().showsLineNumbers; }},
        {"invisibles", [](auto& p) { p.invisiblesCheckbox->click(); },
         [](auto& t) { return t.view().showsInvisibles; }},
        {"tab width", [](auto& p) { p.tabStepper->stepBy(4); }, [](auto& t) { return t.view().tabWidth() == 8; }},
        {"minimap", [](auto& p) { p.minimapCheckbox->click(); },
         [](auto& t) { return EditorFeatures::of<EditorMinimapFeature>(*t.editor).isShown(); }},
        {"autosave interval", [](auto& p) { p.autoSaveStepper->stepBy(6); },
         [](auto& t) { return EditorFeatures::of<EditorAutoSave>(*t.editor).timer() && EditorFeatures::of<EditorAutoSave>(*t.editor).timer()->interval() == 60'000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.follows(*this)) << "already so before the change";
        c.act(*prefs);
        EXPECT_TRUE(c.follows(*this));
    }
}

TEST_F(OpenEditorFollowsTest, AnInstalledFamilyReachesAnOpenEditor)
{
    const QStringList installed = FontFamilyChoices::installedFixedWidthFamilies();
    if (installed.isEmpty())
        GTEST_SKIP() << "no fixed-width family installed";
    const QString family = installed.last();
    prefs->fontFamilyPopup->setCurrentIndex(prefs->fontFamilyPopup->findData(family));
    prefs->fontFamilyChanged();
    EXPECT_EQ(view().font().family(), family);
}

TEST_F(OpenEditorFollowsTest, ThemesChosenInEitherWindowReachAnOpenEditor)
{
    const auto background = [this] { return veskHexString(view().backgroundColor()); };
    EXPECT_EQ(background(), EditorTheme::defaultLight().colors.value(QStringLiteral("background")).toUpper());

    prefs->editorThemePopup->setCurrentIndex(prefs->editorThemePopup->findText(QStringLiteral("Dracula")));
    prefs->editorThemeChanged();
    EXPECT_EQ(background(), EditorTheme::dracula().colors.value(QStringLiteral("background")).toUpper());

    ThemeEditorWindowController& themeEditor = ThemeEditorWindowController::shared(host);
    themeEditor.loadCurrentTheme();
    themeEditor.wells.value(QStringLiteral("background"))->setColor(QColor(0x12, 0x34, 0x56));
    themeEditor.previewTheme();
    EXPECT_EQ(background(), QStringLiteral("#123456"));
}

} // namespace
