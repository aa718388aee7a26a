/*
 * Drives the theme menu, theme import and export, and the preferences window through a real
 * AppDelegate. A command is triggered from a menu item or called on the delegate; file panels are
 * answered from openAnswer and saveAnswer, which a test sets beforehand, an empty answer standing
 * for a cancelled panel. What happened is then read from proposedNames, alerts, the files written
 * and ThemeManager::shared(). Check marks belong to one filling of the menu, so a test that
 * changes the theme straight in the manager refills the menu before reading them.
 */
#include "PreferencesTestSupport.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MainMenu.h>
#include <Korvex/Preferences/PreferencesWindowController.h>
#include <Korvex/Preferences/ThemeEditorWindowController.h>
#include <Korvex/Preferences/ThemeFileCommands.h>
#include <Korvex/Preferences/ThemeFiles.h>
#include <Korvex/Preferences/ThemeMenu.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace {

// Titles come in menu order with duplicates kept, so comparing the whole list also proves that no
// other item is checked.
QStringList checkedTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* item : menu.actions())
        if (item->isChecked())
            titles.append(item->text());
    return titles;
}

// Gives the first item with the title. Built-in themes stand before custom ones, so for a name
// both have, this finds the built-in. Without a match the result is nullptr.
QAction* itemTitled(const QMenu& menu, const QString& title)
{
    for (QAction* item : menu.actions())
        if (item->text() == title)
            return item;
    return nullptr;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so a file reused across loop rounds holds just the latest bytes. The QFile
// closes on return, which flushes them before the code under test reads the path. The ASSERT
// leaves this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The shell as the application makes it, without launching: its theme menu, the
// theme commands and the preferences command.
class ThemeMenuTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        delegate = std::make_unique<AppDelegate>();
        delegate->becomeApplicationDelegate();
        menu = std::make_unique<QMenu>();
        // The delegate keeps this menu as its editorThemeMenu(), which is how a later import can
        // refill it without being handed the menu again.
        delegate->populateEditorThemeMenu(menu.get());
    }
    void TearDown() override
    {
        // MainMenu may hold a menu made from this delegate, so it is uninstalled before the
        // delegate goes. The delegate in turn knows the theme menu and is destroyed before it;
        // left to member destruction, the menu would go first.
        MainMenu::install(nullptr);
        delegate.reset();
        menu.reset();
        PreferencesTest::TearDown();
    }
    // Picking an item; the refill the shell's theme observer makes after it.
    void pick(const QString& title)
    {
        // The item is looked up on each call instead of being kept across refills. A missing title
        // fails the test and leaves pick() before the trigger, so nothing is dereferenced.
        QAction* item = itemTitled(*menu, title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        item->trigger();
        delegate->populateEditorThemeMenu(menu.get());
    }

    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<QMenu> menu;
};

TEST_F(ThemeMenuTest, ItemsAndCheckMarks)
{
    QStringList titles;
    for (const QAction* item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    QStringList expected{QStringLiteral("跟隨系統（VS Code）"), QStringLiteral("-")};
    for (const EditorTheme& theme : EditorTheme::allThemes())
        expected.append(theme.name);
    expected << QStringLiteral("-") << QStringLiteral("編輯自訂主題…") << QStringLiteral("匯入主題…")
             << QStringLiteral("輸出目前主題…");
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(delegate->editorThemeMenu(), menu.get());
    EXPECT_EQ(checkedTitles(*menu), QStringList{QStringLiteral("跟隨系統（VS Code）")});

    pick(QStringLiteral("Dracula"));
    EXPECT_EQ(ThemeManager::shared().editorTheme(), EditorTheme::dracula());
    EXPECT_EQ(checkedTitles(*menu), QStringList{QStringLiteral("Dracula")});

    // Name and darkness decide, colours do not: a dark custom "Monokai" marks both.
    EditorTheme monokai = EditorTheme::monokai();
    // One changed colour makes this theme unequal to the built-in Monokai while its name and
    // darkness stay the same.
    monokai.colors[QStringLiteral("background")] = QStringLiteral("#010203");
    ThemeManager::shared().saveCustomTheme(monokai);
    ThemeManager::shared().setEditorTheme(monokai);
    delegate->populateEditorThemeMenu(menu.get());
    EXPECT_EQ(checkedTitles(*menu), (QStringList{QStringLiteral("Monokai"), QStringLiteral("Monokai")}));
    // Index 0 is the system item and 1 the separator; the built-ins start at 2, so 2 plus their
    // number is the first custom theme. Equality with the changed theme shows that the item yields
    // the custom colours and not the built-in of that name.
    EXPECT_EQ(ThemeMenu::themeOf(menu->actions()[2 + EditorTheme::allThemes().size()]), monokai);

    pick(QStringLiteral("跟隨系統（VS Code）"));
    // Following the system is stored as the absence of the key, not as a value of its own.
    EXPECT_FALSE(settings().hasStoredValue(QStringLiteral("EditorTheme")));
    EXPECT_EQ(checkedTitles(*menu), QStringList{QStringLiteral("跟隨系統（VS Code）")});
}

TEST_F(ThemeMenuTest, PreferencesOpenAsOneWindowAlsoFromTheKeyboard)
{
    EXPECT_EQ(PreferencesWindowController::sharedInstance, nullptr);
    delegate->openPreferences();
    PreferencesWindowController* first = PreferencesWindowController::sharedInstance;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->window()->isVisible());
    // Closing hides the window but leaves the shared controller in place, so the same pointer can
    // be expected after the shortcut.
    first->closeWindow();
    EXPECT_FALSE(first->window()->isVisible());

    // The key belongs to the main menu, which every document window shows.
    MainMenu::install(makeMainMenu(delegate.get()));
    DocumentWindow* window = delegate->createNewDocumentWindow();
    window->activateWindow();
    settle();
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(PreferencesWindowController::sharedInstance, first);
    EXPECT_TRUE(first->window()->isVisible());

    // A theme change reaches the open preferences window through the shell.
    delegate->selectEditorTheme(itemTitled(*menu, QStringLiteral("Nord")));
    first->reloadThemes();
    EXPECT_EQ(first->editorThemePopup->currentText(), QStringLiteral("Nord"));
}

TEST_F(ThemeMenuTest, ExportThenImportGivesTheSameTheme)
{
    ThemeEditorWindowController& editor = ThemeEditorWindowController::shared(delegate->preferencesHost());
    editor.open();
    editor.nameField->setText(QStringLiteral("Round Trip"));
    const EditorTheme made = editor.currentTheme();
    saveAnswer = QUrl::fromLocalFile(path(QStringLiteral("trip.json")));
    editor.exportTheme();  // chooses the edited theme and exports it through the shell
    editor.closeWindow();
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("Round Trip.lumarin-theme.json")});

    const QByteArray written = fileBytes(path(QStringLiteral("trip.json")));
    EXPECT_EQ(written, QJsonDocument(made.toJson()).toJson(QJsonDocument::Indented));
    // QJsonObject keeps its keys sorted, whatever order they were inserted in: colors before
    // isDark, and attribute before background inside the colours. Exports of one theme therefore
    // give equal bytes.
    EXPECT_LT(written.indexOf("\"colors\""), written.indexOf("\"isDark\""));
    EXPECT_LT(written.indexOf("\"attribute\""), written.indexOf("\"background\""));

    // Leaves the exported theme, so that the import has to select it again for the checks below to
    // hold.
    ThemeManager::shared().useSystemEditorTheme();
    openAnswer = QUrl::fromLocalFile(path(QStringLiteral("trip.json")));
    itemTitled(*menu, QStringLiteral("匯入主題…"))->trigger();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ThemeManager::shared().editorTheme(), made);
    EXPECT_EQ(ThemeManager::shared().customEditorThemes(), QList<EditorTheme>{made});
    // The menu was refilled by the import: the new theme is listed and checked.
    EXPECT_EQ(checkedTitles(*menu), QStringList{QStringLiteral("Round Trip")});
}

TEST_F(ThemeMenuTest, ExportWhileFollowingTheSystemWritesTheDefaultOfTheAppearance)
{
    // No theme is chosen, so the export takes the default for the current appearance, here the
    // light one. Its name is seen in proposedNames and its content by decoding the file.
    saveAnswer = QUrl::fromLocalFile(path(QStringLiteral("light.json")));
    itemTitled(*menu, QStringLiteral("輸出目前主題…"))->trigger();
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("VS Code Light+.lumarin-theme.json")});
    EXPECT_EQ(EditorTheme::decode(fileBytes(path(QStringLiteral("light.json")))), EditorTheme::defaultLight());

    // Cancelling writes nothing; a place that cannot be written is reported.
    saveAnswer.reset();
    delegate->exportEditorTheme();
    saveAnswer = QUrl::fromLocalFile(path(QStringLiteral("no-such-folder/theme.json")));
    delegate->exportEditorTheme();
    // One alert for both exports: the cancelled one is silent, the failed one reports. The missing
    // parent folder is not created either.
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no-such-folder/theme.json"))));
}

TEST_F(ThemeMenuTest, AFileThatIsNoCompleteThemeIsRefusedAndChangesNothing)
{
    // A theme is chosen first, so that keeping it can be told from falling back to the default.
    ThemeManager::shared().setEditorTheme(EditorTheme::nord());
    const QByteArray settingsBefore = fileBytes(settings().filePath());
    // One broken rule per entry: no JSON, isDark missing, isDark a string, colors a list, a colour
    // given as a number, a whole theme wrapped in a list, and an empty file.
    const QList<QByteArray> files{
        "not json at all",
        R"({"name": "No Dark", "colors": {"background": "#000000"}})",
        R"({"name": "Bad Dark", "isDark": "yes", "colors": {}})",
        R"({"name": "Bad Colours", "isDark": true, "colors": ["#000000"]})",
        R"({"name": "Bad Colour", "isDark": true, "colors": {"background": 12}})",
        R"([{"name": "In A List", "isDark": true, "colors": {}}])",
        "",
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        alerts.clear();
        writeBytes(path(QStringLiteral("bad.lumarin-theme.json")), bytes);
        openAnswer = QUrl::fromLocalFile(path(QStringLiteral("bad.lumarin-theme.json")));
        delegate->importEditorTheme();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.first().contains(QStringLiteral("bad.lumarin-theme.json")));
        EXPECT_EQ(ThemeManager::shared().editorTheme(), EditorTheme::nord());
        EXPECT_TRUE(ThemeManager::shared().customEditorThemes().isEmpty());
        EXPECT_EQ(fileBytes(settings().filePath()), settingsBefore);
    }
    // A file that is gone by the time it is read is refused the same way.
    alerts.clear();
    openAnswer = QUrl::fromLocalFile(path(QStringLiteral("gone.json")));
    delegate->importEditorTheme();
    EXPECT_EQ(alerts.size(), 1);
    // Cancelling the panel does nothing at all.
    alerts.clear();
    openAnswer.reset();
    delegate->importEditorTheme();
    EXPECT_TRUE(alerts.isEmpty());
}

// What is no theme file is refused before it is read whole: a FIFO would block,
// a device never ends, a huge file would be read into memory. A colour that is no
// colour is refused too. Each alert names the file.
TEST_F(ThemeMenuTest, ImportRefusesWhatCannotBeAThemeFileAndNamesIt)
{
    ThemeManager::shared().setEditorTheme(EditorTheme::nord());
    const QByteArray valid = ThemeFiles::encode(EditorTheme::dracula());
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    // The FIFO has no writer, so a plain blocking open for reading would hang the test; mode 0600
    // lets the owner read it, so the refusal is not about permission. The zero case is a symbolic
    // link, so what counts is the kind of file it leads to.
    const Case cases[] = {
        {"fifo.json", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"zero.json", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }},
        {"huge.json",
         [&](const QString& p) {
             // The file begins with a complete theme and ends up one byte above maximumFileSize,
             // the smallest size to be refused.
             writeBytes(p, valid);
             ASSERT_TRUE(QFile::resize(p, ThemeFiles::maximumFileSize + 1));
         }},
        {"bad-colour.json",
         [](const QString& p) {
             writeBytes(p, R"({"name": "Bad", "isDark": true, "colors": {"background": "#GG0000"}})");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        const QString file = path(QString::fromLatin1(c.name));
        c.make(file);
        openAnswer = QUrl::fromLocalFile(file);
        delegate->importEditorTheme();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.first().contains(QString::fromLatin1(c.name)));
        EXPECT_EQ(ThemeManager::shared().editorTheme(), EditorTheme::nord());
        EXPECT_TRUE(ThemeManager::shared().customEditorThemes().isEmpty());
    }
}

// Slashes become hyphens while dots stay, so ../../etc/passwd with its three slashes turns into
// one plain file name beginning with ..-..- and cannot lead out of the folder.
TEST(ThemeFiles, ProposedNamesStayInTheChosenFolder)
{
    struct Case {
        const char* name;
        const char* proposed;
    };
    for (const Case& c : {Case{"Dracula", "Dracula.lumarin-theme.json"},
                          Case{"../../etc/passwd", "..-..-etc-passwd.lumarin-theme.json"},
                          Case{"A/B", "A-B.lumarin-theme.json"}}) {
        EditorTheme theme;
        theme.name = QString::fromUtf8(c.name);
        EXPECT_EQ(ThemeFiles::proposedFileName(theme), QString::fromUtf8(c.proposed));
    }
}

TEST_F(PreferencesTest, ImportedThemesReplaceCustomThemesOfTheSameNameAndKeepExtraKeys)
{
    EditorTheme first = EditorTheme::nord();
    first.name = QStringLiteral("Shared Name");
    ThemeManager::shared().saveCustomTheme(first);
    ThemeManager::shared().saveCustomTheme(EditorTheme::monokai());

    EditorTheme second = first;
    // Just two colours remain, so a merge with the old ones would be noticed, and somethingNew
    // shows whether an extra key survives writing and importing.
    second.colors = {{QStringLiteral("background"), QStringLiteral("#ABCDEF")},
                     {QStringLiteral("somethingNew"), QStringLiteral("#010101")}};
    ASSERT_TRUE(ThemeFiles::write(second, path(QStringLiteral("shared.json"))).has_value());
    openAnswer = QUrl::fromLocalFile(path(QStringLiteral("shared.json")));
    // The user is asked first; declining keeps the custom theme as it was.
    Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
        alerts.append(alert.messageText);
        return Platform::Alert::secondButtonReturn;
    };
    EXPECT_FALSE(ThemeFileCommands::importTheme());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("Shared Name")));
    EXPECT_EQ(ThemeManager::shared().customEditorThemes()[0], first);
    Platform::Alert::answerHookForTesting = [](const Platform::Alert&) { return Platform::Alert::firstButtonReturn; };
    EXPECT_TRUE(ThemeFileCommands::importTheme());
    const QList<EditorTheme>& customs = ThemeManager::shared().customEditorThemes();
    ASSERT_EQ(customs.size(), 2);
    // The replaced theme is removed and put at the end: Monokai moves from 1 to 0 and Shared Name
    // from 0 to 1. The size stays 2 because the name is not added twice.
    EXPECT_EQ(customs[0].name, QStringLiteral("Monokai"));
    EXPECT_EQ(customs[1], second);
}

} // namespace
