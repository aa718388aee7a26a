#include "PreferencesTestSupport.h"

#include <Korvex/Preferences/DoubleSlider.h>
#include <Korvex/Preferences/FontFamilyChoices.h>
#include <Korvex/Preferences/PreferencesWindowController.h>
#include <Korvex/Preferences/Stepper.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace {

// What a user does to a pop-up: picks an item.
void choose(QComboBox* popup, int index)
{
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

int indexOfTitle(const QComboBox* popup, const QString& title)
{
    return popup->findText(title, Qt::MatchExactly);
}

QStringList labelTexts(const QWidget* window)
{
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts.append(label->text());
    for (const QPushButton* button : window->findChildren<QPushButton*>())
        texts.append(button->text());
    return texts;
}

class PreferencesWindowTest : public PreferencesTest {
protected:
    PreferencesWindowController& window()
    {
        if (!controller)
            controller = std::make_unique<PreferencesWindowController>(host);
        return *controller;
    }
    void TearDown() override
    {
        controller.reset();
        PreferencesTest::TearDown();
    }
    void startOver()
    {
        controller.reset();
        startWithFreshSettings();
    }
    std::unique_ptr<PreferencesWindowController> controller;
};

TEST_F(PreferencesWindowTest, FirstStartShowsTheRegisteredDefaults)
{
    PreferencesWindowController& prefs = window();
    EXPECT_EQ(prefs.window()->size(), QSize(440, 600));
    EXPECT_EQ(prefs.window()->windowTitle(), QStringLiteral("偏好設定"));
    EXPECT_EQ(prefs.languagePopup->count(), 7);
    EXPECT_EQ(prefs.languagePopup->currentIndex(), 0);
    EXPECT_EQ(prefs.languagePopup->currentText(), QStringLiteral("跟隨系統"));
    EXPECT_EQ(prefs.editorThemePopup->currentIndex(), 0);
    EXPECT_EQ(prefs.editorThemePopup->count(), 1 + EditorTheme::allThemes().size());
    // The registered family is the desktop's fixed-width font, an installed one
    // shown under its own name.
    const QString desktopFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    EXPECT_FALSE(desktopFamily.isEmpty());
    EXPECT_EQ(prefs.fontFamilyPopup->currentData().toString(), desktopFamily);
    EXPECT_EQ(prefs.fontFamilyPopup->currentText(), desktopFamily);
    EXPECT_EQ(prefs.fontSizeLabel->text(), QStringLiteral("13 pt"));
    EXPECT_EQ(prefs.tabLabel->text(), QStringLiteral("4"));
    EXPECT_EQ(prefs.autoSaveLabel->text(), QStringLiteral("30"));
    EXPECT_TRUE(prefs.wrapCheckbox->isChecked());
    EXPECT_TRUE(prefs.lineNumbersCheckbox->isChecked());
    EXPECT_TRUE(prefs.openTabsCheckbox->isChecked());
    EXPECT_FALSE(prefs.invisiblesCheckbox->isChecked());
    EXPECT_FALSE(prefs.minimapCheckbox->isChecked());
    EXPECT_EQ(prefs.undoLimitPopup->currentText(), QStringLiteral("無限"));
    EXPECT_EQ(preferencePosts, 0);  // showing values writes nothing

    prefs.showWindow();
    settle();
    EXPECT_EQ(prefs.fontSizeLabel->text(), QStringLiteral("13 pt"));
    EXPECT_EQ(preferencePosts, 0);
    EXPECT_FALSE(settings().hasStoredValue(QStringLiteral("EditorFontSize")));
}

TEST_F(PreferencesWindowTest, ControlsAreLaidOutFromTheBottomLeft)
{
    PreferencesWindowController& prefs = window();
    // y = 535 from the bottom of a 600 high view is 45 from the top.
    EXPECT_EQ(prefs.openTabsCheckbox->geometry(), QRect(20, 45, 380, 20));
    EXPECT_EQ(prefs.tabStepper->geometry(), QRect(160, 600 - 248 - 24, 20, 24));
    const auto* close = prefs.window()->findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->geometry(), QRect(320, 600 - 16 - 28, 80, 28));
    EXPECT_TRUE(close->isDefault());
}

struct ControlCase {
    const char* name;
    std::function<void(PreferencesWindowController&)> act;
    const char* key;
    QJsonValue stored;
    int posts;  // "EditorPreferencesDidChange" posts
    std::function<QString(PreferencesWindowController&)> shown;
    const char* expectedShown;
};

TEST_F(PreferencesWindowTest, EachControlStoresItsSettingAtOnce)
{
    const QList<ControlCase> cases{
        {"size rounds half up", [](auto& p) { p.fontSlider->setDoubleValue(12.5); }, "EditorFontSize", 13.0, 1,
         [](auto& p) { return p.fontSizeLabel->text(); }, "13 pt"},
        {"size rounds down", [](auto& p) { p.fontSlider->setDoubleValue(12.49); }, "EditorFontSize", 12.0, 1,
         [](auto& p) { return p.fontSizeLabel->text(); }, "12 pt"},
        {"tab width", [](auto& p) { p.tabStepper->stepBy(3); }, "EditorTabWidth", 7, 1,
         [](auto& p) { return p.tabLabel->text(); }, "7"},
        {"tab width stops at 16", [](auto& p) { p.tabStepper->stepBy(40); }, "EditorTabWidth", 16, 1,
         [](auto& p) { return p.tabLabel->text(); }, "16"},
        {"autosave off", [](auto& p) { p.autoSaveStepper->stepBy(-6); }, "AutoSaveInterval", 0, 1,
         [](auto& p) { return p.autoSaveLabel->text(); }, "停用"},
        {"autosave up", [](auto& p) { p.autoSaveStepper->stepBy(2); }, "AutoSaveInterval", 40, 1,
         [](auto& p) { return p.autoSaveLabel->text(); }, "40"},
        {"wrap", [](auto& p) { p.wrapCheckbox->click(); }, "WordWrap", false, 1, nullptr, nullptr},
        {"line numbers", [](auto& p) { p.lineNumbersCheckbox->click(); }, "ShowLineNumbers", false, 1, nullptr, nullptr},
        {"invisibles", [](auto& p) { p.invisiblesCheckbox->click(); }, "ShowInvisibles", true, 1, nullptr, nullptr},
        {"minimap", [](auto& p) { p.minimapCheckbox->click(); }, "ShowMinimap", true, 1, nullptr, nullptr},
        {"open as tabs tells nobody", [](auto& p) { p.openTabsCheckbox->click(); }, "OpenFilesInTabs", false, 0,
         nullptr, nullptr},
        {"system family", [](auto& p) { choose(p.fontFamilyPopup, 0); }, "EditorFontName", "", 1,
         [](auto& p) { return QString::number(p.fontFamilyPopup->currentIndex()); }, "0"},
        {"undo limit tells the shell only", [](auto& p) { choose(p.undoLimitPopup, 3); }, "UndoLimit", 200, 0,
         nullptr, nullptr},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        PreferencesWindowController& prefs = window();
        c.act(prefs);
        EXPECT_EQ(settings().object(QString::fromLatin1(c.key)), c.stored);
        EXPECT_TRUE(settings().hasStoredValue(QString::fromLatin1(c.key)));
        EXPECT_EQ(preferencePosts, c.posts);
        if (c.shown)
            EXPECT_EQ(c.shown(prefs), QString::fromUtf8(c.expectedShown));
    }
}

TEST_F(PreferencesWindowTest, UndoLimitReachesTheShellAndPopUpsWithoutSelectionChangeNothing)
{
    PreferencesWindowController& prefs = window();
    choose(prefs.undoLimitPopup, 5);
    EXPECT_EQ(host.undoLimitsApplied, QList<int>{1000});
    choose(prefs.undoLimitPopup, 0);
    EXPECT_EQ(host.undoLimitsApplied, (QList<int>{1000, 0}));

    prefs.undoLimitPopup->setCurrentIndex(-1);
    prefs.undoLimitChanged();
    prefs.languagePopup->setCurrentIndex(-1);
    prefs.languageChanged();
    ThemeManager::shared().setEditorTheme(EditorTheme::nord());
    prefs.editorThemePopup->setCurrentIndex(-1);
    prefs.editorThemeChanged();
    EXPECT_EQ(ThemeManager::shared().editorTheme(), EditorTheme::nord());
    EXPECT_TRUE(settings().hasStoredValue(QStringLiteral("EditorTheme")));
    prefs.fontFamilyPopup->setCurrentIndex(-1);
    prefs.fontFamilyChanged();
    EXPECT_FALSE(settings().hasStoredValue(QStringLiteral("EditorFontName")));
    EXPECT_EQ(host.undoLimitsApplied.size(), 2);
    EXPECT_EQ(host.languageChanges, 0);
    EXPECT_EQ(settings().integer(QStringLiteral("UndoLimit")), 0);
    EXPECT_FALSE(settings().hasStoredValue(QStringLiteral("AppLanguage")));
}

TEST_F(PreferencesWindowTest, StoredValuesTheControlsCannotShowAreShownAsTheyAllowAndKept)
{
    struct Case {
        const char* key;
        QJsonValue value;
        std::function<QString(PreferencesWindowController&)> shown;
        const char* expected;
    };
    const QList<Case> cases{
        {"EditorFontSize", 0, [](auto& p) { return p.fontSizeLabel->text(); }, "13 pt"},
        {"EditorFontSize", 60, [](auto& p) { return p.fontSizeLabel->text(); }, "48 pt"},
        {"EditorFontSize", 20.7, [](auto& p) { return p.fontSizeLabel->text(); }, "20 pt"},
        {"EditorTabWidth", 0, [](auto& p) { return p.tabLabel->text(); }, "4"},
        {"EditorTabWidth", 99, [](auto& p) { return p.tabLabel->text(); }, "16"},
        {"UndoLimit", 300, [](auto& p) { return p.undoLimitPopup->currentText(); }, "無限"},
        {"UndoLimit", 500, [](auto& p) { return p.undoLimitPopup->currentText(); }, "500"},
        {"EditorFontName", "No Such Mono", [](auto& p) { return p.fontFamilyPopup->currentData().toString(); },
         "No Such Mono"},
        {"EditorFontName", "", [](auto& p) { return QString::number(p.fontFamilyPopup->currentIndex()); }, "0"},
        {"WordWrap", "not a bool", [](auto& p) { return QString::number(p.wrapCheckbox->isChecked()); }, "1"},
        {"ShowMinimap", true, [](auto& p) { return QString::number(p.minimapCheckbox->isChecked()); }, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        startOver();
        settings().set(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(c.shown(window()), QString::fromUtf8(c.expected));
        EXPECT_EQ(settings().object(QString::fromLatin1(c.key)), c.value);
    }
}

TEST(FontFamilyChoices, KeepAStoredFamilyThatIsNotInstalled)
{
    const QStringList installed{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Mono")};
    const auto missing = FontFamilyChoices::make(QStringLiteral("Menlo"), installed);
    ASSERT_EQ(missing.size(), 4);
    EXPECT_EQ(missing[0].family, QString());
    EXPECT_EQ(missing[1].family, QStringLiteral("Menlo"));
    EXPECT_TRUE(missing[1].title.startsWith(QStringLiteral("Menlo")));
    EXPECT_TRUE(missing[1].title.endsWith(missing[0].title));  // names the fallback in use
    EXPECT_EQ(FontFamilyChoices::indexOf(missing, QStringLiteral("Menlo")), 1);

    const auto present = FontFamilyChoices::make(QStringLiteral("Noto Mono"), installed);
    ASSERT_EQ(present.size(), 3);
    EXPECT_EQ(FontFamilyChoices::indexOf(present, QStringLiteral("Noto Mono")), 2);
    EXPECT_EQ(FontFamilyChoices::make(QString(), installed).size(), 3);
}

TEST_F(PreferencesWindowTest, ChoosingAnInstalledFamilyStoresItsName)
{
    const QStringList installed = FontFamilyChoices::installedFixedWidthFamilies();
    if (installed.isEmpty())
        GTEST_SKIP() << "no fixed-width family installed";
    PreferencesWindowController& prefs = window();
    choose(prefs.fontFamilyPopup, prefs.fontFamilyPopup->findData(installed.first()));
    EXPECT_EQ(settings().string(QStringLiteral("EditorFontName")), installed.first());
    EXPECT_EQ(preferencePosts, 1);
}

TEST_F(PreferencesWindowTest, LanguagePopUpRetranslatesTheWindow)
{
    PreferencesWindowController& prefs = window();
    QCheckBox* const wrap = prefs.wrapCheckbox;
    choose(prefs.languagePopup, 1);  // English
    settle();
    EXPECT_EQ(settings().string(QStringLiteral("AppLanguage")), QStringLiteral("english"));
    EXPECT_EQ(host.languageChanges, 1);
    EXPECT_EQ(prefs.window()->windowTitle(), QStringLiteral("Preferences"));
    const QStringList english = labelTexts(prefs.window());
    for (const char* text : {"Interface Language", "Theme", "Font", "Font Size", "Tab Width", "Auto Save (seconds)",
                             "Undo Limit", "Close"})
        EXPECT_TRUE(english.contains(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(english.contains(QStringLiteral("介面語言")));  // the old labels are gone
    EXPECT_EQ(prefs.wrapCheckbox, wrap);  // controls keep their identity
    EXPECT_EQ(wrap->text(), QStringLiteral("Word Wrap"));
    EXPECT_EQ(prefs.openTabsCheckbox->text(), QStringLiteral("Open Files in Tabs"));
    EXPECT_EQ(prefs.languagePopup->currentIndex(), 1);
    EXPECT_EQ(prefs.languagePopup->itemText(2), QStringLiteral("Traditional Chinese"));
    EXPECT_EQ(prefs.undoLimitPopup->itemText(0), QStringLiteral("Unlimited"));
    EXPECT_EQ(prefs.editorThemePopup->itemText(0), QStringLiteral("Follow System (VS Code)"));

    // Back to Traditional Chinese: every title returns, the check boxes too.
    choose(prefs.languagePopup, 2);
    settle();
    EXPECT_EQ(settings().string(QStringLiteral("AppLanguage")), QStringLiteral("traditionalChinese"));
    EXPECT_EQ(prefs.window()->windowTitle(), QStringLiteral("偏好設定"));
    EXPECT_EQ(prefs.openTabsCheckbox->text(), QStringLiteral("以分頁開啟檔案"));
    EXPECT_TRUE(labelTexts(prefs.window()).contains(QStringLiteral("介面語言")));
    EXPECT_EQ(prefs.languagePopup->itemText(1), QStringLiteral("English"));
}

TEST_F(PreferencesWindowTest, ThemePopUpChoosesThroughTheThemeManager)
{
    PreferencesWindowController& prefs = window();
    choose(prefs.editorThemePopup, indexOfTitle(prefs.editorThemePopup, QStringLiteral("Dracula")));
    EXPECT_EQ(ThemeManager::shared().editorTheme(), EditorTheme::dracula());
    EXPECT_EQ(ThemeManager::shared().appMode(), ThemeMode::dark);
    EXPECT_EQ(themePosts, 1);
    EXPECT_EQ(preferencePosts, 0);

    // A custom theme named like a built-in one: the built-in item is selected.
    EditorTheme custom = EditorTheme::nord();
    custom.colors[QStringLiteral("background")] = QStringLiteral("#123456");
    ThemeManager::shared().saveCustomTheme(custom);
    ThemeManager::shared().setEditorTheme(custom);
    prefs.reloadThemes();
    EXPECT_EQ(prefs.editorThemePopup->count(), 2 + EditorTheme::allThemes().size());
    EXPECT_EQ(prefs.editorThemePopup->currentIndex(), indexOfTitle(prefs.editorThemePopup, QStringLiteral("Nord")));

    choose(prefs.editorThemePopup, prefs.editorThemePopup->count() - 1);
    EXPECT_EQ(ThemeManager::shared().editorTheme(), custom);
    choose(prefs.editorThemePopup, 0);
    EXPECT_FALSE(settings().hasStoredValue(QStringLiteral("EditorTheme")));
    EXPECT_EQ(ThemeManager::shared().appMode(), ThemeMode::system);
}

} // namespace
