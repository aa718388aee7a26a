/*
 * Tests what the editor shows around its text and how stored settings and themes reach it. The
 * plain tests call the pure helpers for caret position, segment text and theme colours directly,
 * or paint a bar on its own. The fixture tests change a live controller through its text view, the
 * shared defaults or a theme, then read the result back from the status string, the window title,
 * the view's properties or the fake host. A setting is stored first and the call or constructor
 * that reads it comes after, so the order of those lines matters. Expected status texts are
 * Chinese except where a test selects English.
 */
#include "EditorWindowFixture.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorThemeColors.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Editor/StatusLine.h>
#include <Korvex/Editor/EditorStatusBar.h>
#include <Korvex/Editor/EditorWindowFrame.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>

#include <Platform/Text/Storage/TextStorage.h>

#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <functional>
#include <QPalette>

namespace {

TEST(StatusLineTest, CaretLineAndColumnComeFromTheLineIndex)
{
    const Platform::TextStorage storage(QStringLiteral("ab\ncd\nef\ngh"));
    const struct {
        qsizetype offset, line, column;
    } cases[] = {{0, 1, 1}, {2, 1, 3}, {9, 4, 1}, {11, 4, 3}, {99, 4, 3}, {-4, 1, 1}};
    for (const auto& c : cases) {
        const StatusLine::CaretPosition position = StatusLine::caretPosition(storage, c.offset);
        EXPECT_EQ(position.line, c.line) << c.offset;
        EXPECT_EQ(position.column, c.column) << c.offset;
    }
}

TEST(StatusLineTest, SegmentsAppearInOrderOnlyUnderTheirConditions)
{
    const QString sep = StatusLine::separator;
    // Default inputs hold no condition, so the caret position stands alone with no trailing
    // separator.
    StatusLine::Inputs plain;
    plain.caret = {4, 1};
    EXPECT_EQ(StatusLine::leftText(plain), QStringLiteral("行 4，欄 1"));

    StatusLine::Inputs all = plain;
    all.selectionLength = 5;
    // Extra carets exclude the primary one: 2 here reads as 3 carets in the text below.
    all.extraCarets = 2;
    all.foldsActive = true;
    all.isSplit = true;
    all.languageClientAttached = true;
    all.diagnostics = 3;
    all.isModified = true;
    all.hasLanguage = true;
    all.grammar = StatusLine::GrammarState::failed;
    EXPECT_EQ(StatusLine::leftText(all), QStringLiteral("行 4，欄 1") + sep + QStringLiteral("已選 5 字元") + sep
                                             + QStringLiteral("3 個游標") + sep + QStringLiteral("已折疊") + sep
                                             + QStringLiteral("分割") + sep + QStringLiteral("LSP\u2026") + sep
                                             + QStringLiteral("3 診斷") + sep + QStringLiteral("● 未儲存") + sep
                                             + QStringLiteral("語法下載失敗"));

    EXPECT_EQ(StatusLine::rightText(QStringLiteral("UTF-8"), LineEnding::crlf, QStringLiteral("Plain Text")),
              QStringLiteral("UTF-8") + sep + QStringLiteral("CRLF") + sep + QStringLiteral("Plain Text"));
    // The second case gives 1000 - 100 = 900 and a stop 20 short of that. The same sum for 120 and
    // 60 would be 40, but 80 is expected, so the stop has a lower bound.
    EXPECT_EQ(StatusLine::tabStop(120, 60), 80);
    EXPECT_EQ(StatusLine::tabStop(1000, 100), 880);
}

TEST_F(EditorWindowTest, StatusSegmentsAreTranslatedWithTheirSeparator)
{
    // The language is read from the shared defaults when the text is made, so it has to be set
    // before leftText and is removed again at the end.
    Platform::UserDefaults::standard().setString(QStringLiteral("AppLanguage"), QStringLiteral("english"));
    StatusLine::Inputs inputs;
    inputs.caret = {2, 3};
    inputs.selectionLength = 4;
    inputs.isModified = true;
    EXPECT_EQ(StatusLine::leftText(inputs), QStringLiteral("Line 2, Column 3   ·   4 selected   ·   ● Unsaved"));
    Platform::UserDefaults::standard().removeObject(QStringLiteral("AppLanguage"));
}

// Setting the selection refreshes the bar by itself, while the extra carets set through the
// testing call need an explicit updateStatusBar. The string holds the left text, a tab and then
// the right text, which is why the first check includes the tab and the last one looks at the end.
TEST_F(EditorWindowTest, TheStatusBarFollowsCaretSelectionExtraCaretsAndTheModifiedMark)
{
    showText(QStringLiteral("one\ntwo\nthree\n"));
    const auto status = [this] { return EditorFeatures::of<EditorStatusBar>(*editor).view()->string(); };
    view().setSelectedRange({4, 0});
    EXPECT_TRUE(status().startsWith(QStringLiteral("行 2，欄 1\t"))) << qPrintable(status());

    // Five characters from offset 4 are "two", its line feed and the "t" of "three": a line feed
    // counts as a selected character.
    view().setSelectedRange({4, 5});
    EXPECT_TRUE(status().contains(QStringLiteral("已選 5 字元"))) << qPrintable(status());

    view().setSelectedRange({0, 0});
    view().setExtraCursorsForTesting({4, 8});
    editor->updateStatusBar();
    EXPECT_TRUE(status().contains(QStringLiteral("3 個游標"))) << qPrintable(status());
    EXPECT_FALSE(status().contains(QStringLiteral("未儲存")));
    // Back to one caret, so the typed "x" goes in at a single place.
    view().clearExtraCursors();

    type(QStringLiteral("x"));
    EXPECT_TRUE(status().contains(QStringLiteral("● 未儲存")));
    EXPECT_TRUE(editor->view()->window()->windowTitle().endsWith(QStringLiteral(" \u2022")));
    EXPECT_TRUE(status().endsWith(QStringLiteral("UTF-8   ·   LF   ·   Plain Text"))) << qPrintable(status());
}

TEST(StatusBarTextViewTest, TheBarPaintsAgainOnlyWhenWhatItShowsChanges)
{
    // Each keystroke sets the bar several times over, mostly to what it shows.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 for any other; returning false lets
            // the event go on to the bar.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    StatusBarTextView bar;
    bar.resize(400, 22);
    bar.setContent(QStringLiteral("Line 1, Column 1"), QStringLiteral("UTF-8"), 200);
    bar.show();
    bar.installEventFilter(&counter);
    // Returns only the paints caused by one change. An update is merely posted, so the queue has
    // to be run before the count is read; otherwise a paint would be charged to the next case.
    const auto paintsAfter = [&](const std::function<void()>& change) {
        const int before = counter.paints;
        change();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return counter.paints - before;
    };
    // The first paint of the shown bar comes first.
    bar.update();
    QDeadlineTimer deadline(eventWaitLimitMs);
    // Showing the bar causes a paint of its own. Unless it is waited for here, it would be counted
    // in "the same content", which expects none.
    while (counter.paints == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GT(counter.paints, 0);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool paints;
    };
    // The cases run in order on one bar, each starting from what the last one left. "Another tab
    // stop" keeps column 2 so that only 200 to 180 differs, and "cleared again" expects no paint
    // only because the bar is already empty. Reordering them changes the expected results.
    const Case cases[] = {
        {"the same content", [&] { bar.setContent(QStringLiteral("Line 1, Column 1"), QStringLiteral("UTF-8"), 200); }, false},
        {"another column", [&] { bar.setContent(QStringLiteral("Line 1, Column 2"), QStringLiteral("UTF-8"), 200); }, true},
        {"another tab stop", [&] { bar.setContent(QStringLiteral("Line 1, Column 2"), QStringLiteral("UTF-8"), 180); }, true},
        {"another colour, same content", [&] {
             // The colour is a plain field, and the content set after it is the same as before, so
             // the paint can come only from the colour being compared too.
             bar.primaryColor = QColor(0xaa, 0x11, 0x11);
             bar.setContent(QStringLiteral("Line 1, Column 2"), QStringLiteral("UTF-8"), 180);
         }, true},
        {"cleared", [&] { bar.clear(); }, true},
        {"cleared again", [&] { bar.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One change may paint more than once, so only whether it painted is compared.
        EXPECT_EQ(paintsAfter(c.change) > 0, c.paints);
    }
}

TEST_F(EditorWindowTest, AnAutosaveInPlaceClearsTheModifiedMarkOfStatusAndTitleAlike)
{
    auto file = showFile(writeFile(QStringLiteral("status.txt"), "text\n"));
    const auto status = [this] { return EditorFeatures::of<EditorStatusBar>(*editor).view()->string(); };
    const auto titleMarked = [this] { return editor->view()->window()->windowTitle().endsWith(QStringLiteral(" \u2022")); };
    type(QStringLiteral("more "));
    ASSERT_TRUE(status().contains(QStringLiteral("未儲存")));
    ASSERT_TRUE(titleMarked());

    // Calls the autosave step directly instead of waiting for its interval to pass.
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    // Stops here if the save did not clear the flag, since the marks checked next follow from it.
    ASSERT_FALSE(file->isModified);
    EXPECT_FALSE(titleMarked());
    EXPECT_FALSE(status().contains(QStringLiteral("未儲存"))) << qPrintable(status());

    // An edit after the save has to bring the mark back, not just the first edit of the document.
    type(QStringLiteral("x"));
    EXPECT_TRUE(status().contains(QStringLiteral("未儲存")));
}

TEST_F(EditorWindowTest, TheMarkdownLintCountFollowsTheTyping)
{
    // Two findings to start with: the heading level jumps from 1 to 3, and the link has no target.
    const QByteArray text = "# H1\n\n### H3\n\n[bad]()\n";
    showFile(writeFile(QStringLiteral("notes.md"), text));
    const auto status = [this] { return EditorFeatures::of<EditorStatusBar>(*editor).view()->string(); };
    EXPECT_TRUE(status().contains(QStringLiteral("2 診斷"))) << qPrintable(status());

    // Filling the empty link leaves the heading's jump alone.
    view().setSelectedRange({text.indexOf("()") + 1, 0});
    type(QStringLiteral("x"));
    EXPECT_TRUE(status().contains(QStringLiteral("1 診斷"))) << qPrintable(status());
    // This opens a code fence that nothing closes, and the count goes from 1 back to 2. The checks
    // run straight after typing, without turning the event loop.
    type(QStringLiteral("\n```\n"));
    EXPECT_TRUE(status().contains(QStringLiteral("2 診斷"))) << qPrintable(status());
}

TEST_F(EditorWindowTest, TheLanguageSegmentComesFromTheFileOrTheUntitledName)
{
    auto document = showText(QStringLiteral("# title"));
    // The name is changed after the document is shown, so the extension has to be worked out on
    // each call. It is also lowercased, "MD" to "md". Once the name is gone the extension is
    // empty, even though the text starts like Markdown.
    document->untitledName = QStringLiteral("Notes.MD");
    EXPECT_EQ(editor->documentExtension(), QStringLiteral("md"));
    EXPECT_TRUE(editor->isMarkdownDocument());
    document->untitledName.reset();
    EXPECT_EQ(editor->documentExtension(), QString());
    EXPECT_FALSE(editor->isMarkdownDocument());
}

TEST(EditorThemeColorsTest, MissingKeysGiveDefaultsAndInvalidTextsThePlatformColour)
{
    const EditorThemeColors defaults = EditorThemeColors::resolve({});
    EXPECT_EQ(defaults.background, QColor(0xff, 0xff, 0xff));
    EXPECT_EQ(defaults.text, QColor(0, 0, 0));
    EXPECT_EQ(defaults.caret, QColor(0, 0, 0));
    EXPECT_EQ(defaults.selection, QColor(0xa8, 0xd0, 0xff));
    EXPECT_EQ(defaults.lineNumber, QColor(0x6e, 0x77, 0x81));
    EXPECT_EQ(defaults.invisibles, QColor(0xc8, 0xc8, 0xc8));
    EXPECT_EQ(defaults.bracketMatch, QColor(0x88, 0x88, 0x88));
    EXPECT_EQ(defaults.sidebarBackground, QColor(0xf6, 0xf8, 0xfa));

    // Qt itself knows "blue" as a colour name, but theme colours do not accept it. A key that is
    // present and unusable gives the palette's Base colour, not the white used for a missing key.
    const EditorThemeColors broken = EditorThemeColors::resolve({{QStringLiteral("background"), QStringLiteral("blue")}});
    EXPECT_EQ(broken.background, QGuiApplication::palette().color(QPalette::Base));
}

TEST_F(EditorWindowTest, ATextOfAnyLengthTakesTheThemesTextColour)
{
    QString text;
    // Each line has 20 characters, so 50,000 lines give exactly 1,000,000 and the loop adds one
    // more, ending at 1,000,020.
    while (text.size() <= 1000000)
        text += QStringLiteral("0123456789abcdefghi\n");
    showText(text);
    EditorTheme dark;
    dark.colors = {{QStringLiteral("foreground"), QStringLiteral("#ff0000")},
                   {QStringLiteral("background"), QStringLiteral("#101010")}};
    editor->applyTheme(dark);
    EXPECT_EQ(view().textColor(), QColor(255, 0, 0));
    EXPECT_EQ(view().backgroundColor(), QColor(16, 16, 16));
}

TEST_F(EditorWindowTest, AThemeChangeRecoloursTheWindowAndReappliesTheEditorSettings)
{
    showText(QStringLiteral("text"));
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    // Each stored value tests one reading rule: a width of 0 falls back to 4, a string where a
    // bool belongs counts as on, and a real false is kept.
    defaults.setInteger(QStringLiteral("EditorTabWidth"), 0);
    defaults.setString(QStringLiteral("AutoIndent"), QStringLiteral("yes"));
    defaults.setBool(QStringLiteral("SoftTabs"), false);
    // Set against the stored setting on purpose, so the later true can only come from the theme
    // change applying the settings again.
    view().autoIndentEnabled = false;

    // Goes through the shared manager rather than applyTheme, so the editor has to hear of the
    // change itself.
    ThemeManager::shared().setEditorTheme(EditorTheme::defaultDark());
    const EditorThemeColors dark = EditorThemeColors::resolve(EditorTheme::defaultDark().colors);
    EXPECT_EQ(view().backgroundColor(), dark.background);
    EXPECT_EQ(view().textColor(), dark.text);
    EXPECT_EQ(view().lineNumberColor(), dark.lineNumber);
    EXPECT_EQ(editor->view()->palette().color(QPalette::Window), dark.background);
    EXPECT_EQ(view().tabWidth(), 4);
    EXPECT_TRUE(view().autoIndentEnabled) << "a stored value that is no bool reads as on";
    EXPECT_FALSE(view().useSoftTabs);
    EXPECT_FALSE(view().showsInvisibles);
    // The manager is shared by the whole process, so the system theme is put back before other
    // tests run.
    ThemeManager::shared().useSystemEditorTheme();

    // A controller whose view was never built is left alone.
    EditorViewController bare(host);
    EditorFeatureTable::install(bare);
    bare.applyTheme(EditorTheme::defaultDark());
    EXPECT_FALSE(bare.isViewLoaded());
}

TEST_F(EditorWindowTest, SettingsOfTheWrongTypeFallBackToTheirDefaults)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const struct {
        QJsonValue stored;
        // Null, zero and negative widths count as not set and give 250. Positive ones are held
        // between 180 and 500, so 120 becomes 180 and 900 becomes 500.
        double width;
    } widths[] = {{QJsonValue(), 250}, {0, 250}, {-5, 250}, {120, 180}, {300, 300}, {900, 500}};
    for (const auto& c : widths) {
        defaults.set(QStringLiteral("SidebarWidth"), c.stored);
        EXPECT_EQ(EditorViewController(host).sidebarPreferredWidth(), c.width) << c.stored.toDouble();
    }
    const struct {
        QJsonValue stored;
        bool visible;
    } statusBars[] = {{QJsonValue(), true}, {QStringLiteral("no"), true}, {false, false}, {true, true}};
    for (const auto& c : statusBars) {
        defaults.set(QStringLiteral("ShowStatusBar"), c.stored);
        EditorViewController shown(host);
        EXPECT_EQ(EditorStatusBar(shown).isShown(), c.visible);
    }
}

TEST_F(EditorWindowTest, PreferencesAndZoomKeepTheirLimits)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    defaults.setInteger(QStringLiteral("EditorTabWidth"), 40);
    editor->applyPreferences();
    // The limit is written back to the defaults as well as applied to the view: 40 becomes 16 in
    // both.
    EXPECT_EQ(defaults.integer(QStringLiteral("EditorTabWidth")), 16);
    EXPECT_EQ(view().tabWidth(), 16);

    defaults.setDouble(QStringLiteral("EditorFontSize"), 72);
    editor->zoomInAction();
    // 72 and 9 are the ends of the zoom range, so a step beyond either leaves the stored size as
    // it was.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("EditorFontSize")), 72);
    // With nothing stored, zooming out starts from the default size and stores 12, one below the
    // 13 that a zoom reset gives.
    defaults.removeObject(QStringLiteral("EditorFontSize"));
    editor->zoomOutAction();
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("EditorFontSize")), 12);
    defaults.setDouble(QStringLiteral("EditorFontSize"), 9);
    editor->zoomOutAction();
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("EditorFontSize")), 9);
}

TEST_F(EditorWindowTest, APaneEditorHasNoChromeAndTheViewTreeIsBuiltOnce)
{
    // Turned on so that the pane's lack of a minimap comes from being a pane and not from the
    // setting.
    Platform::UserDefaults::standard().setBool(QStringLiteral("ShowMinimap"), true);
    const std::unique_ptr<EditorViewController> pane = EditorFeatureTable::makePaneEditor(*editor);
    pane->view();
    EXPECT_EQ(EditorFeatures::find<EditorStatusBar>(*pane), nullptr);
    EXPECT_EQ(EditorFeatures::find<EditorMinimapFeature>(*pane), nullptr);
    EXPECT_EQ(EditorFeatures::find<EditorWindowFrame>(*pane), nullptr);
    EXPECT_FALSE(pane->sidebarIsVisible());
    // No window's bars above its text, and its title is told to whoever hosts
    // it (its header), never written as a window's title.
    EXPECT_EQ(pane->chromeTopInset(), 0);
    // A marker title: if the pane wrote a title of its own, this text would be gone.
    pane->view()->setWindowTitle(QStringLiteral("host's"));
    auto shown = std::make_shared<Document>();
    shown->untitledName = QStringLiteral("pane text");
    pane->setDocument(shown);
    pane->updateWindowTitle();
    EXPECT_EQ(pane->view()->windowTitle(), QStringLiteral("host's"));
    // A window's editor writes it.
    editor->setDocument(shown);
    editor->updateWindowTitle();
    EXPECT_TRUE(editor->view()->window()->windowTitle().startsWith(QStringLiteral("pane text")))
        << editor->view()->window()->windowTitle().toStdString();

    EditorTextView* built = editor->editorTextView();
    editor->buildUI();
    EXPECT_EQ(editor->editorTextView(), built);
    // The pointer check alone would miss a second text view added to the tree, so the children are
    // counted as well.
    EXPECT_EQ(editor->view()->findChildren<EditorTextView*>().size(), 1);
}

// A link is handled only with the korvex scheme, "open" in the host position and a path. A line
// that is missing or no number becomes 1.
TEST_F(EditorWindowTest, EditorLinksOpenThroughTheShellWithALine)
{
    const struct {
        const char* link;
        bool handled;
    } links[] = {{"korvex://open?path=/tmp/a.c&line=7", true},
                 {"korvex://open?path=/tmp/b.c&line=abc", true},
                 {"korvex://open?path=/tmp/c.c", true},
                 {"korvex://open?line=3", false},
                 {"https://open?path=/tmp/d.c", false},
                 {"korvex://show?path=/tmp/e.c", false}};
    for (const auto& c : links)
        EXPECT_EQ(editor->handleEditorLink(QUrl(QString::fromLatin1(c.link))), c.handled) << c.link;
    // The whole list is compared, so a rejected link must not have asked the host to open
    // anything.
    const QList<std::pair<QString, int>> opened{{"/tmp/a.c", 7}, {"/tmp/b.c", 1}, {"/tmp/c.c", 1}};
    EXPECT_EQ(host.openedFiles, opened);
}

} // namespace
