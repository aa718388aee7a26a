/*
 * Sends key and mouse events to document windows while a macro is recorded, plays the macro back,
 * and compares the editor text, the recorded steps and the shared state. The recorder is shared by
 * the whole process, so the fixture stops and empties it around a test, and it points
 * XDG_DATA_HOME at a scratch folder before the base set-up runs. Some tests record their steps and
 * others assign them by hand; both then play through the delegate, which acts on the active
 * window. Where an alert is expected, a hook answers it.
 */
#include <tests/support/EventWait.h>
#include "MenuTestSupport.h"

#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MacroManager.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Commands/MacroKeys.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <ostream>

namespace {

// One shown, active document window; macros in a scratch data folder.
class MacroTest : public MenuTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        m_previousData = qgetenv("XDG_DATA_HOME");
        // Set before MenuTest::SetUp, so that anything looking up the data folder from there on
        // finds the scratch one.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        MenuTest::SetUp();
        // Stopped before clearing, so that a recording still running cannot add steps to the
        // emptied list.
        macros().stopRecording();
        macros().steps.clear();
        window = delegate->createNewDocumentWindow();
        activate(window);
    }

    void TearDown() override
    {
        macros().stopRecording();
        macros().steps.clear();
        // Runs while the variable still names the scratch folder; restoring it earlier would let
        // the base tear-down work against the previous data folder.
        MenuTest::TearDown();
        qputenv("XDG_DATA_HOME", m_previousData);
    }

    static MacroManager& macros() { return MacroManager::shared(); }

    // Accepts a QWidget but casts it without a check, so only a DocumentWindow may be passed. The
    // editor gets the focus after the window is active, because the keys are sent to the window
    // and reach whichever widget has the focus.
    static void activate(QWidget* shown)
    {
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        static_cast<DocumentWindow*>(shown)->focusEditor();
    }

    // Keys as the desktop delivers them: to the window, which hands them on.
    static void type(QWidget* window, const QString& text)
    {
        // toLatin1 gives 0 for a character outside Latin-1, so text typed this way must stay
        // within that set.
        for (QChar character : text)
            QTest::keyClick(window->windowHandle(), character.toLatin1());
    }
    static void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    // Without an argument this is the editor of the fixture's window, even when a newer window is
    // active.
    EditorTextView* text(DocumentWindow* shown = nullptr) const { return (shown ? shown : window)->editor().editorTextView(); }

    DocumentWindow* window = nullptr;

private:
    QTemporaryDir m_data;
    QByteArray m_previousData;
};

TEST_F(MacroTest, RecordsTypingASelectionAndAMenuCommandAndPlaysThemIntoAnotherWindow)
{
    delegate->toggleMacroRecording();
    ASSERT_TRUE(macros().isRecording());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("● 錄製巨集中")));

    type(window, QStringLiteral("hello"));
    // Two shifted arrows select "lo" from the end of "hello"; the cut leaves "hel" and the p makes
    // "help".
    press(window, Qt::Key_Left, Qt::ShiftModifier);
    press(window, Qt::Key_Left, Qt::ShiftModifier);
    // Cut through its key: the menu command is recorded, the Ctrl key is not.
    press(window, Qt::Key_X, Qt::ControlModifier);
    type(window, QStringLiteral("p"));
    delegate->toggleMacroRecording();
    ASSERT_EQ(text()->string(), QStringLiteral("help"));
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("● 錄製巨集中")));

    const std::vector<MacroStep>& steps = macros().steps;
    // Five letters, two arrows, one cut and one p make 5 + 2 + 1 + 1 = 9 steps, so index 5 is the
    // first arrow and index 7 the cut.
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[0].characters, QStringLiteral("h"));
    // Steps store the key codes and flags of MacroKeys and not Qt's values, so the expected key is
    // converted first.
    EXPECT_EQ(steps[5].keyCode, MacroKeys::virtualKeyCode(Qt::Key_Left));
    EXPECT_EQ(steps[5].flags, MacroKeys::shiftFlag);
    EXPECT_EQ(steps[7].kind, MacroStep::Kind::menu);
    EXPECT_EQ(steps[7].actionName, QStringLiteral("cut:"));
    EXPECT_EQ(steps[7].menuTitle, QStringLiteral("剪下"));
    // Stopping stored the last macro.
    EXPECT_EQ(MacroLibrary::shared().loadLastMacro(), steps);

    DocumentWindow* second = delegate->createNewDocumentWindow();
    // playMacro takes no window and plays into the active one, so the new window has to be active
    // before the call.
    activate(second);
    delegate->playMacro();
    EXPECT_EQ(text(second)->string(), QStringLiteral("help"));
    EXPECT_FALSE(macros().isPlaying());
}

// The theme menu's items send a registered command, so a macro records the
// chosen theme and plays it back.
TEST_F(MacroTest, AThemeChosenFromTheMenuIsRecordedAndPlayedBack)
{
    ASSERT_TRUE(delegate->editorThemeMenu());
    // The return type is spelled out because the body returns both a QAction* and nullptr, which
    // would not deduce to one type.
    const auto themeItem = [&](const QString& title) -> QAction* {
        for (QAction* item : delegate->editorThemeMenu()->actions()) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    };
    delegate->toggleMacroRecording();
    QAction* dracula = themeItem(QStringLiteral("Dracula"));
    ASSERT_NE(dracula, nullptr);
    dracula->trigger();
    delegate->toggleMacroRecording();
    EXPECT_EQ(ThemeManager::shared().editorTheme(), EditorTheme::dracula());
    ASSERT_EQ(macros().steps.size(), 1u);
    // The action name is the general one for choosing a theme; the recorded title is what says
    // which theme was meant.
    EXPECT_EQ(macros().steps[0].actionName, QStringLiteral("selectEditorTheme:"));
    EXPECT_EQ(macros().steps[0].menuTitle, QStringLiteral("Dracula"));

    // Moves away from the recorded theme first, so the check below can pass only if playing really
    // switches it back.
    ThemeManager::shared().setEditorTheme(EditorTheme::nord());
    delegate->playMacro();
    EXPECT_EQ(ThemeManager::shared().editorTheme(), EditorTheme::dracula());
    // The theme manager is shared, so the chosen theme is dropped again for the tests that follow.
    ThemeManager::shared().useSystemEditorTheme();
}

TEST_F(MacroTest, AMenuStepFindsItsCommandBySelectorAndOldStepsByTitle)
{
    text()->setString(QStringLiteral("abc"));
    // Selector first, whatever title was recorded; a title-only step by the title.
    macros().steps = {MacroStep::menuStep(QStringLiteral("Select All"), QStringLiteral("selectAll:")),
                      MacroStep::keyStep(0, 0, QStringLiteral("x"), QStringLiteral("x")),
                      MacroStep::menuStep(QStringLiteral("全選"), std::nullopt),
                      MacroStep::menuStep(QStringLiteral("沒有這個項目"), std::nullopt),
                      MacroStep::keyStep(0, 0, QStringLiteral("y"), QStringLiteral("y"))};
    // The first step selects "abc" and x replaces it, the title-only step selects "x", the unknown
    // title is passed over, and y replaces the selection. Text left beside the y would mean that
    // one of the two selections failed, and a missing y that the unknown step ended the macro.
    delegate->playMacro();
    EXPECT_EQ(text()->string(), QStringLiteral("y"));
}

TEST_F(MacroTest, AMacroThatPlaysMacrosIsRefusedInsteadOfRecursing)
{
    macros().steps = {MacroStep::keyStep(0, 0, QStringLiteral("a"), QStringLiteral("a")),
                      MacroStep::menuStep(QStringLiteral("播放巨集"), QStringLiteral("playMacro:")),
                      MacroStep::keyStep(0, 0, QStringLiteral("b"), QStringLiteral("b"))};
    // The middle step is skipped and the macro goes on, giving "ab". Obeying it would type another
    // a and start the macro again without end.
    delegate->playMacro();
    EXPECT_EQ(text()->string(), QStringLiteral("ab"));

    // The macro menu's own items are not recorded.
    delegate->toggleMacroRecording();
    // The command is accepted during a recording but adds no step. The list ends up empty although
    // three steps were assigned above, so starting a recording also discards the old ones.
    ASSERT_TRUE(CommandRouter::send(itemWithSelector(MainMenu::installed(), QStringLiteral("playMacro:"))));
    delegate->toggleMacroRecording();
    EXPECT_TRUE(macros().steps.empty());
}

// Stopping a recording from the menu: neither the stop command nor the press on
// the menu bar that opened its menu is part of the macro, so playing it opens no menu.
TEST_F(MacroTest, StoppingFromTheMenuRecordsNeitherTheCommandNorThePressThatOpenedTheMenu)
{
    QAction* toggle = itemWithSelector(MainMenu::installed(), QStringLiteral("toggleMacroRecording:"));
    ASSERT_NE(toggle, nullptr);
    QMenuBar* bar = window->menuBar();
    QAction* title = nullptr;
    // Looks for the heading whose menu holds the toggle item. Pointers are compared, which works
    // because the window's bar shows the same QAction objects as the installed menu.
    for (QAction* heading : bar->actions()) {
        forEachItem(heading->menu() ? heading->menu()->actions() : QList<QAction*>(), [&](QAction* item) {
            if (item == toggle)
                title = heading;
        });
    }
    ASSERT_NE(title, nullptr);
    // A title that has not been laid out has an empty rectangle, and a click at its centre would
    // miss the menu.
    ASSERT_FALSE(bar->actionGeometry(title).isEmpty());

    ASSERT_TRUE(CommandRouter::send(toggle));
    ASSERT_TRUE(macros().isRecording());
    type(window, QStringLiteral("a"));
    // The rectangle is in menu bar coordinates while the event goes to the window, hence the
    // mapping.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, bar->mapTo(window, bar->actionGeometry(title).center()));
    // A popup may have opened from the press; it is closed so that it neither takes later input
    // nor upsets the final check for popups.
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    ASSERT_TRUE(CommandRouter::send(toggle));
    ASSERT_FALSE(macros().isRecording());
    ASSERT_EQ(macros().steps.size(), 1u);
    EXPECT_EQ(macros().steps[0].characters, QStringLiteral("a"));

    // Emptied so that the a found afterwards can only come from playing.
    text()->setString(QString());
    delegate->playMacro();
    EXPECT_EQ(text()->string(), QStringLiteral("a"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MacroTest, MouseClicksPlayAtTheirPlaceInTheWindow)
{
    text()->setString(QStringLiteral("abc"));
    // The caret starts at the end, so a click that was lost would give "abcX" instead of "Xabc".
    // The same start is restored before playing.
    text()->setSelectedRange({3, 0});
    // The point just before the first letter, mapped to window coordinates because that is where
    // the click is sent.
    const QPoint start = text()->mapTo(window, text()->caretRectForOffset(0).center().toPoint());
    delegate->toggleMacroRecording();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, start);
    type(window, QStringLiteral("X"));
    delegate->toggleMacroRecording();
    ASSERT_EQ(text()->string(), QStringLiteral("Xabc"));
    ASSERT_EQ(macros().steps.front().kind, MacroStep::Kind::mouse);
    EXPECT_EQ(macros().steps.front().clickCount, 1);

    text()->setString(QStringLiteral("abc"));
    text()->setSelectedRange({3, 0});
    delegate->playMacro();
    EXPECT_EQ(text()->string(), QStringLiteral("Xabc"));
}

// Three alerts are expected in this order: playing with no steps, playing after a recording in
// which nothing was done, and saving with no steps.
TEST_F(MacroTest, PlayingWithNothingRecordedTellsTheUser)
{
    QStringList messages;
    Platform::Alert::answerHookForTesting = [&](const Platform::Alert& alert) {
        messages.append(alert.messageText);
        return Platform::Alert::firstButtonReturn;
    };
    delegate->playMacro();
    delegate->toggleMacroRecording();
    delegate->toggleMacroRecording();
    delegate->playMacro();
    delegate->saveMacro();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("沒有可播放的巨集"), QStringLiteral("沒有可播放的巨集"),
                                     QStringLiteral("沒有可儲存的巨集")}));
}

TEST_F(MacroTest, SavedMacrosAreNamedListedAndPlayedFromTheMenu)
{
    macros().steps = {MacroStep::keyStep(0, 0, QStringLiteral("z"), QStringLiteral("z"))};
    Platform::Alert::answerHookForTesting = [](const Platform::Alert& alert) {
        // Only an alert with a line edit as its accessory view asks for a name; other alerts just
        // get their first button pressed.
        if (auto* field = qobject_cast<QLineEdit*>(alert.accessoryView.data()))
            field->setText(QStringLiteral("tidy/list"));
        return Platform::Alert::firstButtonReturn;
    };
    delegate->saveMacro();
    ASSERT_TRUE(delegate->savedMacroMenu());
    const QList<QAction*> items = delegate->savedMacroMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    // The slash in the typed name comes back as a dash, since a saved macro is a file and its name
    // cannot contain a path separator.
    EXPECT_EQ(items.front()->text(), QStringLiteral("tidy-list"));

    // With the recorder emptied, the z can only come from the saved file.
    macros().steps.clear();
    ASSERT_TRUE(CommandRouter::send(items.front()));
    EXPECT_EQ(text()->string(), QStringLiteral("z"));
    EXPECT_TRUE(macros().steps.empty());  // the last macro stays as it was
}

TEST_F(MacroTest, AnUnreadableSavedMacroIsSetAsideWithOneAlert)
{
    // The scratch folder starts out empty, and opening a file does not create the directories
    // above it.
    ASSERT_TRUE(QDir().mkpath(MacroLibrary::shared().directory()));
    QFile broken(MacroLibrary::shared().directory() + QStringLiteral("/broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Well-formed JSON, but a key step with no key data, so it is the loading of the steps that
    // fails and not the parsing.
    broken.write(R"([{"kind":"key"}])");
    // Closing flushes the text to disk before the menu is filled and the macro is read.
    broken.close();
    delegate->populateSavedMacroMenu(delegate->savedMacroMenu());
    // value(0) gives null for an empty menu, so the assertion fails instead of reading past the
    // end. The entry is listed under the file's base name although its steps cannot be loaded.
    QAction* item = delegate->savedMacroMenu()->actions().value(0);
    ASSERT_TRUE(item && item->text() == QStringLiteral("broken"));

    int alerts = 0;
    Platform::Alert::answerHookForTesting = [&](const Platform::Alert&) {
        ++alerts;
        return Platform::Alert::firstButtonReturn;
    };
    CommandRouter::send(item);
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(text()->string().isEmpty());
    // The file must be gone from its old path, and the menu is left with a single disabled item in
    // its place.
    EXPECT_FALSE(QFile::exists(broken.fileName()));
    ASSERT_EQ(delegate->savedMacroMenu()->actions().size(), 1);
    EXPECT_FALSE(delegate->savedMacroMenu()->actions().front()->isEnabled());
}

// What a window's editor holds after typing: its text, carets, the highlighted
// bracket pair, and the texts its undo steps lead back through.
struct Typed {
    QString text;
    Platform::TextRange selection;
    std::vector<qsizetype> extraCarets;
    std::vector<Platform::TextRange> brackets;
    QStringList undoTrail;

    // Compares all five members, so a difference in carets, bracket marks or undo steps fails the
    // test even when the texts agree.
    friend bool operator==(const Typed&, const Typed&) = default;
};

// Lets GoogleTest print a readable value on failure. It has to stay in the namespace of Typed to
// be found, and it writes line breaks as \n to keep the output on one line.
std::ostream& operator<<(std::ostream& out, const Typed& typed)
{
    const auto quoted = [](QString text) { return '"' + text.replace(u'\n', QStringLiteral("\\n")).toStdString() + '"'; };
    out << quoted(typed.text) << " caret " << typed.selection.location << '+' << typed.selection.length
        << ", " << typed.extraCarets.size() << " extra carets, " << typed.brackets.size() << " bracket marks, undo:";
    for (const QString& step : typed.undoTrail)
        out << ' ' << quoted(step);
    return out;
}

// Each case is typed into one new window while recording and played into another prepared the same
// way; the two results must be equal, so no expected texts are written down.
TEST_F(MacroTest, PlayedTypingLeavesWhatTypingItKeyByKeyLeft)
{
    // A key: a character typed, or a key without one.
    struct Key {
        // Key_unknown marks an ordinary character; for a named key the character stays null.
        QChar character;
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = {};
    };
    // Turns a short script into keys: "\nrun" becomes Return, r, u, n.
    const auto keys = [](const QString& typed) {
        std::vector<Key> out;
        for (QChar character : typed) {
            if (character == u'\n')
                out.push_back({{}, Qt::Key_Return});
            else if (character == u'\b')
                out.push_back({{}, Qt::Key_Backspace});
            else if (character == u'\t')
                out.push_back({{}, Qt::Key_Tab});
            else if (character == u'<')  // a left arrow; no case types '<'
                out.push_back({{}, Qt::Key_Left});
            else
                out.push_back({character});
        }
        return out;
    };
    struct Case {
        const char* name;
        QString text;
        Platform::TextRange selection;
        // Offsets of carets beyond the main one. In "a\nb\nc" the main caret at 1 and the extras
        // at 3 and 5 stand at the ends of the three lines.
        std::vector<qsizetype> extraCarets;
        std::vector<Key> typed;
    };
    // In the undo case, "one two" is typed before "end", three left arrows go back before "two", X
    // is typed, and two backspaces remove it and the space. The rest then gives
    // "onethree\nfourtwoend", with the moves and deletions splitting the typing into separate undo
    // steps.
    const Case cases[] = {
        {"plain text, mixed case and spaces", {}, {0, 0}, {}, keys(QStringLiteral("Hello, World 42!"))},
        {"into the middle of a line", QStringLiteral("ab"), {1, 0}, {}, keys(QStringLiteral("xyz"))},
        {"over a selection", QStringLiteral("hello there"), {0, 5}, {}, keys(QStringLiteral("bye"))},
        {"line breaks keep the indent", QStringLiteral("    if (x) {"), {12, 0}, {}, keys(QStringLiteral("\nrun();\nmore();\n}"))},
        {"a tab and an indented break", QStringLiteral("\tx"), {2, 0}, {}, keys(QStringLiteral(" = 1;\n\ty\n"))},
        {"brackets around the caret", {}, {0, 0}, {}, keys(QStringLiteral("call(a[1], {b})"))},
        {"undo steps broken by moves and deletes", QStringLiteral("end"), {0, 0}, {},
         keys(QStringLiteral("one two<<<X\b\bthree\nfour"))},
        {"several carets", QStringLiteral("a\nb\nc"), {1, 0}, {3, 5}, keys(QStringLiteral("xy z\b!"))},
    };
    const auto prepare = [](DocumentWindow* shown, const Case& c) {
        activate(shown);
        EditorTextView* view = shown->editor().editorTextView();
        // The text goes in first because the selection and the extra carets are offsets into it.
        view->setString(c.text);
        view->setSelectedRange(c.selection);
        if (!c.extraCarets.empty())
            view->setExtraCursorsForTesting(c.extraCarets);
    };
    const auto result = [](DocumentWindow* shown, bool bracketsExpected) {
        EditorTextView* view = shown->editor().editorTextView();
        // The bracket pair is found in the background.
        if (bracketsExpected)
            QTest::qWaitFor([&] { return !view->lastBracketRanges().empty(); }, eventWaitLimitMs);
        // Text, carets and brackets are captured before the loop below changes them. The loop
        // undoes until nothing is left, so this can be called only once for a window.
        Typed typed{view->string(), view->selectedRange(), view->extraCursors(), view->lastBracketRanges(), {}};
        while (view->undoManager()->canUndo()) {
            view->undo();
            typed.undoTrail.append(view->string());
        }
        return typed;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case starts with an undo history of its own, so the trail holds
        // nothing from an earlier case.
        DocumentWindow* typedInto = delegate->createNewDocumentWindow();
        prepare(typedInto, c);
        delegate->toggleMacroRecording();
        for (const Key& key : c.typed) {
            if (key.key == Qt::Key_unknown)
                QTest::keyClick(typedInto->windowHandle(), key.character.toLatin1(), key.modifiers);
            else
                QTest::keyClick(typedInto->windowHandle(), key.key, key.modifiers);
        }
        delegate->toggleMacroRecording();
        // One step for each key, so indents added by the editor after a Return are not recorded as
        // steps of their own.
        ASSERT_EQ(macros().steps.size(), c.typed.size());
        // A caret after a closing bracket marks the pair.
        const bool bracketsExpected = QStringLiteral(")]}").contains(c.typed.back().character);
        const Typed expected = result(typedInto, bracketsExpected);

        DocumentWindow* playedInto = delegate->createNewDocumentWindow();
        prepare(playedInto, c);
        delegate->playMacro();
        EXPECT_EQ(result(playedInto, bracketsExpected), expected);
    }
}

} // namespace
