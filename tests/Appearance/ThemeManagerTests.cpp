#include <Korvex/Appearance/AppearanceNotifications.h>
#include <Korvex/Appearance/AppearancePalette.h>
#include <Korvex/Appearance/ThemeManager.h>

#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

// A manager over its own settings file and notification centre. The "platform"
// palette is the application palette set before the manager exists.
class ThemeManagerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("settings.json")};
    Platform::NotificationCenter center;
    int posts = 0;

    void SetUp() override
    {
        center.addObserver(AppearanceNotifications::themeDidChange, nullptr, [this](const auto&) { ++posts; });
    }
    void TearDown() override
    {
        manager.reset();
        QGuiApplication::setPalette(QPalette());
    }

    static void setSystemDark(bool dark) { QGuiApplication::setPalette(fusionPalette(dark)); }
    static void settle() { QCoreApplication::processEvents(); }
    static bool applicationPaletteIsDark() { return paletteIsDark(QGuiApplication::palette()); }

    ThemeManager& start()
    {
        manager = std::make_unique<ThemeManager>(defaults, center);
        return *manager;
    }

    std::unique_ptr<ThemeManager> manager;
};

TEST_F(ThemeManagerTest, FirstStartFollowsADarkSystemWithoutPinning)
{
    setSystemDark(true);
    ThemeManager& themes = start();
    EXPECT_EQ(themes.appMode(), ThemeMode::system);
    EXPECT_EQ(themes.resolvedUITheme(), UITheme::dark());
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::defaultDark());
    EXPECT_EQ(themes.applicationAppearance(), std::nullopt);
    EXPECT_TRUE(themes.customEditorThemes().isEmpty());
    EXPECT_EQ(posts, 0);
}

TEST_F(ThemeManagerTest, ChoosingAThemeStoresItAndPinsItsDarkness)
{
    setSystemDark(false);
    ThemeManager& themes = start();
    QSignalSpy modeSpy(&themes, &ThemeManager::appModeChanged);
    QSignalSpy themeSpy(&themes, &ThemeManager::editorThemeChanged);
    themes.setEditorTheme(EditorTheme::githubDark());
    settle();
    EXPECT_EQ(modeSpy.count(), 1);
    EXPECT_EQ(themeSpy.count(), 1);
    EXPECT_EQ(posts, 1);  // our own palette change does not count as a system change
    EXPECT_EQ(EditorTheme::decode(*defaults.data("EditorTheme")), EditorTheme::githubDark());
    EXPECT_EQ(defaults.string("ThemeMode"), QStringLiteral("dark"));
    EXPECT_EQ(themes.appMode(), ThemeMode::dark);
    EXPECT_EQ(themes.resolvedUITheme(), UITheme::dark());
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::githubDark());
    EXPECT_EQ(themes.applicationAppearance(), ThemeMode::dark);
    EXPECT_TRUE(applicationPaletteIsDark());
    QWidget window;
    EXPECT_TRUE(paletteIsDark(window.palette()));  // widgets take the pinned palette

    // Pinned: a change of the platform palette posts and changes nothing.
    QEvent change(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    settle();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::githubDark());

    themes.setEditorTheme(EditorTheme::githubLight());
    EXPECT_EQ(defaults.string("ThemeMode"), QStringLiteral("light"));
    EXPECT_EQ(themes.resolvedUITheme(), UITheme::light());
    EXPECT_FALSE(applicationPaletteIsDark());
    settle();
    EXPECT_FALSE(paletteIsDark(window.palette()));
}

TEST_F(ThemeManagerTest, FollowingTheSystemAgainClearsThePinAndTracksPaletteChanges)
{
    setSystemDark(false);
    ThemeManager& themes = start();
    themes.setEditorTheme(EditorTheme::dracula());
    themes.useSystemEditorTheme();
    settle();
    EXPECT_EQ(posts, 2);
    EXPECT_FALSE(defaults.hasStoredValue("EditorTheme"));
    EXPECT_EQ(defaults.string("ThemeMode"), QStringLiteral("system"));
    EXPECT_EQ(themes.applicationAppearance(), std::nullopt);
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::defaultLight());
    EXPECT_EQ(themes.editorTheme(), EditorTheme::dracula());  // kept, but no longer counts

    setSystemDark(true);
    settle();
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(themes.resolvedUITheme(), UITheme::dark());
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::defaultDark());
}

TEST_F(ThemeManagerTest, LoadTakesTheModeFromAStoredTheme)
{
    defaults.setData("EditorTheme", EditorTheme::oneDark().encoded());
    defaults.setString("ThemeMode", "light");
    ThemeManager& themes = start();
    EXPECT_EQ(themes.appMode(), ThemeMode::dark);
    EXPECT_EQ(defaults.string("ThemeMode"), QStringLiteral("dark"));
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::oneDark());
    EXPECT_EQ(themes.applicationAppearance(), ThemeMode::dark);
}

TEST_F(ThemeManagerTest, AnUndecodableStoredThemeStillCountsAsChosen)
{
    setSystemDark(true);
    defaults.setData("EditorTheme", QByteArray(R"({"name": "broken"})"));
    defaults.setString("ThemeMode", "sepia");
    defaults.setData("CustomEditorThemes", QByteArray("[1, 2]"));
    ThemeManager& themes = start();
    EXPECT_EQ(themes.appMode(), ThemeMode::system);
    EXPECT_EQ(themes.resolvedUITheme(), UITheme::dark());
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::defaultLight());
    EXPECT_TRUE(themes.customEditorThemes().isEmpty());
}

TEST_F(ThemeManagerTest, SavingACustomThemeReplacesEverySameNamedOne)
{
    EditorTheme a{"Mine", true, {{"background", "#000000"}}};
    EditorTheme b{"Other", false, {}};
    EditorTheme builtInName{"Monokai", true, {}};
    defaults.setData("CustomEditorThemes", EditorTheme::encodeList({a, b, a}));
    ThemeManager& themes = start();
    ASSERT_EQ(themes.customEditorThemes().size(), 3);

    EditorTheme newer{"Mine", false, {{"background", "#FFFFFF"}}};
    themes.saveCustomTheme(newer);
    themes.saveCustomTheme(builtInName);
    themes.saveCustomTheme(builtInName);
    EXPECT_EQ(posts, 3);
    const QList<EditorTheme> expected{b, newer, builtInName};
    EXPECT_EQ(themes.customEditorThemes(), expected);
    EXPECT_EQ(EditorTheme::decodeList(*defaults.data("CustomEditorThemes")), expected);
}

TEST_F(ThemeManagerTest, ColourLookupsFallBackToBlack)
{
    ThemeManager& themes = start();
    themes.saveCustomTheme(EditorTheme{"Odd", false, {{"background", "#12"}, {"keyword", " #0000ff "}}});
    themes.setEditorTheme(themes.customEditorThemes().first());
    EXPECT_EQ(themes.editorColor("keyword"), QColor(0, 0, 255));
    EXPECT_EQ(themes.editorColor("background"), QColor(Qt::black));
    EXPECT_EQ(themes.editorColor("comment"), QColor(Qt::black));
    EXPECT_EQ(themes.uiColor("accent"), QColor(0x00, 0x66, 0xcc));
    EXPECT_EQ(themes.uiColor("nothing"), QColor(Qt::black));
}

TEST_F(ThemeManagerTest, SetAppModeAloneKeepsTheDefaultPairWithoutAChosenTheme)
{
    setSystemDark(false);
    ThemeManager& themes = start();
    themes.setAppMode(ThemeMode::dark);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(defaults.string("ThemeMode"), QStringLiteral("dark"));
    EXPECT_EQ(themes.resolvedEditorTheme(), EditorTheme::defaultDark());
    EXPECT_TRUE(applicationPaletteIsDark());
    manager.reset();
    EXPECT_FALSE(applicationPaletteIsDark());  // the pin goes with its manager
}

} // namespace
