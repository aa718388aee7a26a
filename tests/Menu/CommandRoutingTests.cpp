/*
 * Drives commands the three ways a user or the program can issue them, by menu item, by key press
 * and by selector name, and checks which receiver CommandRouter picks and what changes as a
 * result. The fixture keeps one active document window, and the tests move the focus between
 * editors, panes, plain Qt fields and a compare window, because the route depends on where the
 * focus is. Validation is checked beside sending: it must enable or grey an item and set its check
 * mark from the state that the command changes. The registry, the user defaults, the installed
 * menu and the answer hooks are shared state, so tests that alter them have to mind the order in
 * which they set, use and restore them.
 */
#include "MenuTestSupport.h"

#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>

#include <tests/support/AlertAnswers.h>
#include <tests/support/EventWait.h>

#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorSidebar.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/EditorPaneHost.h>
#include <Korvex/Editor/EditorPaneLayout.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Find/FindCommandIds.h>
#include <Korvex/Editor/Language/LanguageCommandIds.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/MarkdownMode/MarkdownCommandIds.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Preferences/PreferencesWindowController.h>
#include <Korvex/Editor/EditorStatusBar.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Platform/UI/SavePanel.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <cstdio>

namespace {

// A launched-looking delegate with one shown, active document window.
class CommandRoutingTest : public MenuTest {
protected:
    // The base set-up has to run first, since the window is made through the inherited delegate.
    // Activation follows creation because routing falls back on the key window, and key presses
    // need an active one.
    void SetUp() override
    {
        MenuTest::SetUp();
        window = delegate->createNewDocumentWindow();
        activate(window);
    }

    // The preferences window goes before the base class tears down its part. Only a test that
    // opened it has an instance here, and deleting a null pointer does nothing, so the other tests
    // pass through unharmed.
    void TearDown() override
    {
        delete PreferencesWindowController::sharedInstance.data();
        MenuTest::TearDown();
    }

    // Waits for the window system to confirm the activation, which can arrive some event-loop
    // turns after the request. A failed ASSERT leaves this helper only; the calling test continues
    // with the failure recorded.
    static void activate(QWidget* shown)
    {
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    }

    // Compares against the focus widget of the widget's own window, not the application's, so the
    // check holds for the window under test even if another one is active. The wait does not
    // report whether it succeeded, hence the assertion after it.
    static void focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        MemoryAuditRunner::pumpUntil([widget] { return widget->window()->focusWidget() == widget; });
        ASSERT_EQ(widget->window()->focusWidget(), widget);
    }

    // Asks for the installed menu on each call, so a lookup made after MainMenu::rebuild searches
    // the menu that is current at that moment.
    QAction* item(const QString& selector) const { return itemWithSelector(MainMenu::installed(), selector); }
    // Takes a selector's registrations out of the shared registry for the test and
    // puts them back after it, so a module's own registration outlives the test.
    class SetAside {
    public:
        // A selector can have a separate command for each receiver, so all five are visited.
        // Afterwards nothing answers the selector until the test registers a handler of its own.
        explicit SetAside(const QString& selector)
            : m_selector(selector)
        {
            for (CommandReceiver receiver : {CommandReceiver::compareWindow, CommandReceiver::delegate,
                                             CommandReceiver::focusedWidget, CommandReceiver::keyWindow,
                                             CommandReceiver::editor}) {
                // The command is copied before the removal, because find hands out a pointer to an
                // entry that the next statement takes away.
                if (const Command* command = CommandRegistry::shared().find(selector, receiver))
                    m_saved.push_back(*command);
                CommandRegistry::shared().remove(selector, receiver);
            }
        }
        // Clears first and restores second: whatever the test registered is dropped under all five
        // receivers before the saved commands return. Handlers added by the tests capture local
        // variables by reference, so none of them may stay in the registry once the test is over.
        ~SetAside()
        {
            for (CommandReceiver receiver : {CommandReceiver::compareWindow, CommandReceiver::delegate,
                                             CommandReceiver::focusedWidget, CommandReceiver::keyWindow,
                                             CommandReceiver::editor})
                CommandRegistry::shared().remove(m_selector, receiver);
            for (const Command& command : m_saved)
                CommandRegistry::shared().add(command.selector, command.receiver, command.run, command.validate);
        }

    private:
        QString m_selector;
        // Holds copies, at most one for each receiver. A receiver that had no command leaves no
        // entry and so gets nothing back.
        std::vector<Command> m_saved;
    };

    // Asks without naming a receiver. Tests compare the result of validate with this, so their
    // expectation follows the registry and holds whether or not a module has registered the
    // selector.
    static bool isRegistered(const char* selector)
    {
        return CommandRegistry::shared().contains(QString::fromLatin1(selector));
    }

    // Made by the delegate in SetUp and not deleted by this class. Tests compare it with the
    // delegate's window list to prove that a command left it alone.
    DocumentWindow* window = nullptr;
};

// The same window is addressed from four focus positions: the pane's text, a field inside the
// pane, the window's own text, and a field outside every editor. Text commands must follow the
// focus, while the commands listed as the window's must not.
TEST_F(CommandRoutingTest, CommandsReachTheFocusedPaneAndWindowCommandsItsWindow)
{
    EditorViewController& windowEditor = window->editor();
    windowEditor.newTabAction();
    windowEditor.panes().setLayout(EditorPaneLayout::two);
    // A layout of two panes has a single host, because the window's own editor fills the other
    // place. That is why the first host's editor is the extra pane in this test.
    ASSERT_EQ(windowEditor.panes().hosts().size(), 1);
    EditorViewController& pane = *windowEditor.panes().hosts().first()->editor();

    // Tab, pane, split, sidebar and pin commands belong to the window's own editor.
    const QStringList windowCommands{QStringLiteral("menuNextTab:"), QStringLiteral("toggleSidebarAction:"),
                                     QStringLiteral("toggleWindowPin"), QStringLiteral("newTabAction:"),
                                     QString::fromLatin1(EditorCommandIds::toggleSplitEditor),
                                     QString::fromLatin1(EditorCommandIds::focusNextPane),
                                     QString::fromLatin1(EditorCommandIds::toggleStatusBar),
                                     QString::fromLatin1(EditorCommandIds::toggleMinimap)};
    // Called again after the focus moves, so the same list is checked from the pane's text and
    // from a field in the pane. EXPECT lets the loop go on after a mismatch, and the selector is
    // printed to tell which one went astray.
    const auto expectWindowCommandsInTheWindow = [&] {
        for (const QString& selector : windowCommands)
            EXPECT_EQ(CommandRouter::targetEditor(selector), &windowEditor) << selector.toStdString();
    };

    focus(pane.editorTextView());
    EXPECT_EQ(CommandRouter::targetEditor(QStringLiteral("menuGoToLine:")), &pane);
    EXPECT_EQ(CommandRouter::targetEditor(QStringLiteral("menuToggleBookmark:")), &pane);
    expectWindowCommandsInTheWindow();

    // A field inside the pane's view (its find bar) still means that pane.
    auto* paneField = new QLineEdit(pane.view());
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden widget cannot take the keyboard focus.
    paneField->show();
    focus(paneField);
    EXPECT_EQ(CommandRouter::targetEditor(QStringLiteral("menuGoToLine:")), &pane);
    EXPECT_EQ(windowEditor.panes().focusedEditor(), &pane);
    expectWindowCommandsInTheWindow();
    delete paneField;

    focus(windowEditor.editorTextView());
    EXPECT_EQ(CommandRouter::targetEditor(QStringLiteral("menuGoToLine:")), &windowEditor);

    // Focus outside every editor view: the key window's editor.
    auto* field = new QLineEdit(window);
    field->show();
    focus(field);
    EXPECT_EQ(CommandRouter::targetEditor(QStringLiteral("menuGoToLine:")), &windowEditor);

    // The status line is the window's: switched off from the pane, the window's goes.
    focus(pane.editorTextView());
    // Taken from the window's editor although the focus is in the pane: the test is whether a
    // command sent from one reaches the feature of the other.
    const EditorStatusBar& statusBar = EditorFeatures::of<EditorStatusBar>(windowEditor);
    ASSERT_TRUE(statusBar.isShown());
    EXPECT_TRUE(CommandRouter::send(QString::fromLatin1(EditorCommandIds::toggleStatusBar), nullptr));
    EXPECT_FALSE(statusBar.isShown());
    // isHidden reads the widget's own hidden state, whereas isVisible would also be false because
    // of a hidden parent.
    EXPECT_TRUE(statusBar.view()->isHidden());
    EXPECT_TRUE(CommandRouter::send(QString::fromLatin1(EditorCommandIds::toggleStatusBar), nullptr));
    EXPECT_TRUE(statusBar.isShown());

    // The split switch sent from the pane acts on its window, as from the window's
    // own text: plain text in a grid goes back to one editor.
    focus(pane.editorTextView());
    EXPECT_TRUE(CommandRouter::send(QString::fromLatin1(EditorCommandIds::toggleSplitEditor), nullptr));
    EXPECT_EQ(windowEditor.panes().layout(), EditorPaneLayout::single);
}

// Runs validation and a range of commands with the extra pane focused. The results of most calls
// are not examined; the point is that handlers can look up their features in the pane's smaller
// set. The find bar at the end shows in addition which editor was served.
TEST_F(CommandRoutingTest, MenuCommandsSentFromAnExtraPaneFindWhatTheyNeedInItsEditor)
{
    // A pane's editor carries fewer features than its window's: whatever a
    // command looks up there must be one it carries.
    EditorViewController& windowEditor = window->editor();
    windowEditor.newTabAction();
    windowEditor.panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(windowEditor.panes().hosts().size(), 1);
    EditorViewController& pane = *windowEditor.panes().hosts().first()->editor();
    ASSERT_TRUE(pane.document());
    focus(pane.editorTextView());
    // Confirms that the route leads to the pane before anything else runs. Without it, the rest
    // could pass by quietly using the window's fuller editor.
    ASSERT_EQ(CommandRouter::targetEditor(QString::fromLatin1(FindCommandIds::showFind)), &pane);

    // Every item's state (enabled, check mark) is read from the pane's editor.
    forEachItem(MainMenu::installed()->actions(), [](QAction* each) { CommandRouter::validate(each); });

    // The commands that a feature handles run in the pane; the window's own go to the window.
    AlertAnswers alerts;
    // The inlay hints switch is listed twice so that the second send undoes the first and the
    // setting ends as it began.
    const char* const sent[] = {FindCommandIds::showFind,
                                FindCommandIds::findNext,
                                LanguageCommandIds::showHover,
                                LanguageCommandIds::goToDefinition,
                                LanguageCommandIds::formatDocument,
                                LanguageCommandIds::toggleInlayHints,
                                LanguageCommandIds::toggleInlayHints,
                                MarkdownCommandIds::markdownBold,
                                MarkdownCommandIds::toggleMarkdownPreviewOnly,
                                EditorCommandIds::reopenClosedTabAction};
    for (const char* selector : sent) {
        // The focus is put back before each command, because the one before may have moved it, for
        // instance into the find bar. Otherwise later commands could start from somewhere other
        // than the pane's text.
        focus(pane.editorTextView());
        CommandRouter::send(QString::fromLatin1(selector), nullptr);
    }
    // Both editors carry the find feature, so the pair of checks tells a bar opened in the pane
    // from one opened in the window.
    EXPECT_TRUE(EditorFeatures::of<EditorFindFeature>(pane).isFindBarVisible());
    EXPECT_FALSE(EditorFeatures::of<EditorFindFeature>(windowEditor).isFindBarVisible());
    windowEditor.panes().setLayout(EditorPaneLayout::single);
}

// Three kinds of Markdown command are sent from one pane, and each has its own rule: export uses
// the pane's document, preview and formatting change nothing there, and the page settings change
// for the user as a whole.
TEST_F(CommandRoutingTest, MarkdownCommandsSentFromAPaneActOnThePaneDocumentAndLeaveTheWindowsDisplay)
{
    // Both documents are Markdown, so a command that reached the wrong editor
    // would still find something to do.
    Platform::UserDefaults::standard().setBool(QStringLiteral("MarkdownPreviewAutoOpen"), false);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Gives the document a path ending in .md and its text in memory. Nothing is written to the
    // folder here; the path serves as the document's identity and as the source of the name
    // suggested for the export.
    const auto markdown = [&](const QString& name, const QString& text) {
        auto document = std::make_shared<Document>();
        document->fileURL = QUrl::fromLocalFile(folder.filePath(name));
        document->setContent(text);
        return document;
    };
    EditorViewController& windowEditor = window->editor();
    const auto primary = markdown(QStringLiteral("primary.md"), QStringLiteral("primary words\n"));
    const auto shownInPane = markdown(QStringLiteral("pane.md"), QStringLiteral("pane words\n"));
    windowEditor.tabBarController()->addTab(primary, true, true);
    windowEditor.tabBarController()->addTab(shownInPane, false, false);
    // The second tab was added without becoming the current one. The window must still show the
    // primary document, or window and pane would hold the same text and the later checks could not
    // tell them apart.
    ASSERT_EQ(windowEditor.document(), primary);
    windowEditor.panes().setLayout(EditorPaneLayout::two);
    ASSERT_EQ(windowEditor.panes().hosts().size(), 1);
    EditorPaneHost& host = *windowEditor.panes().hosts().first();
    host.setDocument(shownInPane);
    EditorViewController& pane = *host.editor();
    ASSERT_EQ(pane.document(), shownInPane);
    // A pane continues Markdown lists as the window does.
    EXPECT_TRUE(pane.editorTextView()->markdownEditingEnabled);
    const auto sendFromPane = [&](const char* selector) {
        focus(pane.editorTextView());
        CommandRouter::send(QString::fromLatin1(selector), nullptr);
    };

    // The File menu's export writes the pane's document, where the panel says.
    focus(pane.editorTextView());
    QAction* exportItem = item(QString::fromLatin1(MarkdownCommandIds::exportMarkdownHTML));
    ASSERT_NE(exportItem, nullptr);
    EXPECT_TRUE(CommandRouter::validate(exportItem));
    // Collects the file name offered by each panel that opens. Comparing the whole list at the end
    // also proves that the panel opened exactly once.
    QStringList suggested;
    const QString exported = folder.filePath(QStringLiteral("exported.html"));
    // Answers the save panel in the user's place: it notes the suggested name and returns the
    // target inside the temporary folder, so no dialog waits for input.
    Platform::SavePanel::answerHookForTesting = [&](const Platform::SavePanel& panel) -> std::optional<QUrl> {
        suggested << panel.nameFieldStringValue;
        return QUrl::fromLocalFile(exported);
    };
    exportItem->trigger();
    // The hook captures local variables by reference, so it is cleared as soon as the panel has
    // been answered and cannot be called after they are gone.
    Platform::SavePanel::answerHookForTesting = {};
    // The suggestion comes from the pane's document with its extension exchanged, pane.md becoming
    // pane.html. A command that went to the window's editor would have offered primary.html.
    EXPECT_EQ(suggested, QStringList{QStringLiteral("pane.html")});
    // Opens the file anew on each call. While it does not exist yet the result is an empty string,
    // which lacks the closing tag, so the wait below simply tries again.
    const auto page = [&] {
        QFile file(exported);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Whole, not merely begun: it is written off the interface thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().contains(QStringLiteral("</html>")); }, eventWaitLimitMs));
    EXPECT_TRUE(page().contains(QStringLiteral("pane words")));
    EXPECT_FALSE(page().contains(QStringLiteral("primary words")));

    // The preview and the formatting are the window's: from the pane they change
    // neither text nor display, and the panes stay.
    for (const char* selector : {MarkdownCommandIds::markdownBold, MarkdownCommandIds::markdownHeading,
                                 MarkdownCommandIds::toolbarMarkdownPreview, MarkdownCommandIds::toggleMarkdownPreviewOnly,
                                 MarkdownCommandIds::toggleMarkdownWYSIWYG})
        sendFromPane(selector);
    // Both texts are compared, since a formatting command could go wrong in two ways: by marking
    // up the pane's words, or by slipping through to the window's document.
    EXPECT_EQ(pane.editorTextView()->string(), QStringLiteral("pane words\n"));
    EXPECT_EQ(windowEditor.editorTextView()->string(), QStringLiteral("primary words\n"));
    EXPECT_EQ(EditorFeatures::of<EditorMarkdownMode>(windowEditor).preview(), nullptr);
    EXPECT_EQ(windowEditor.panes().layout(), EditorPaneLayout::two);

    // The page's settings are the user's: they change from a pane as well.
    auto& settings = Platform::UserDefaults::standard();
    // The stored values are read first and their opposites expected later, so the test does not
    // depend on what the defaults held when it began.
    const bool rawHTML = settings.boolValue(QStringLiteral("AllowRawMarkdownHTML"));
    const bool remoteImages = settings.boolValue(QStringLiteral("AllowRemoteMarkdownImages"));
    sendFromPane(MarkdownCommandIds::toggleMarkdownRawHTML);
    sendFromPane(MarkdownCommandIds::toggleMarkdownRemoteImages);
    EXPECT_EQ(settings.boolValue(QStringLiteral("AllowRawMarkdownHTML")), !rawHTML);
    EXPECT_EQ(settings.boolValue(QStringLiteral("AllowRemoteMarkdownImages")), !remoteImages);
    windowEditor.panes().setLayout(EditorPaneLayout::single);
}

// Sends real key events, so the shortcuts of the menu take part as well as the router. The steps
// build on each other: typed text, then a selection, then a window opened and closed again.
TEST_F(CommandRoutingTest, KeysOfTheMenuRunTheirCommandsInTheKeyWindow)
{
    EditorTextView* text = window->editor().editorTextView();
    focus(text);
    QTest::keyClicks(text, QStringLiteral("hello"));
    ASSERT_EQ(text->string(), QStringLiteral("hello"));

    // A standard command goes to the focused text view.
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    // Five is the length of the typed word, so the whole text is selected and the key was not
    // inserted as a letter.
    EXPECT_EQ(text->selectedRange().length, 5);

    // A key two items carry still runs the first one's command.
    QTest::keyClick(text, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_NE(PreferencesWindowController::sharedInstance.data(), nullptr);
    // The preferences window may have taken the activation, and the next shortcut has to start
    // from the document window.
    activate(window);

    // A delegate command: a new window.
    QTest::keyClick(window->focusWidget(), Qt::Key_N, Qt::ControlModifier);
    // An assertion rather than an expectation, because the next line takes the last window of the
    // list as the new one; with the key ignored, that would be the fixture's own window.
    ASSERT_EQ(delegate->windowControllers().size(), 2);
    DocumentWindow* second = delegate->windowControllers().last();
    activate(second);
    focus(second->editor().editorTextView());

    // Closing the tab of a window with one document closes that window.
    QTest::keyClick(second->editor().editorTextView(), Qt::Key_W, Qt::ControlModifier);
    // Closing may finish in a later turn of the event loop, so the list is polled until only the
    // first window is left, and then compared once more to record a failure.
    MemoryAuditRunner::pumpUntil([&] { return delegate->windowControllers() == QList<DocumentWindow*>{window}; });
    EXPECT_EQ(delegate->windowControllers(), QList<DocumentWindow*>{window});
}

// While a compare window is key, file and find commands must act on the comparison. The document
// window stays open throughout, so a command sent the wrong way would have a target, and the
// window list is checked to show that it was spared.
TEST_F(CommandRoutingTest, FileAndFindCommandsActOnTheCompareWindowWhileItIsKey)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The lambda returns nothing because ASSERT can only be used in a function returning void. The
    // two files differ in their first line only, which gives the comparison a single hunk.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("left.txt"), "left\nsame\n");
    write(QStringLiteral("right.txt"), "right\nsame\n");
    delegate->openCompare(QUrl::fromLocalFile(folder.filePath(QStringLiteral("left.txt"))),
                          QUrl::fromLocalFile(folder.filePath(QStringLiteral("right.txt"))));
    ASSERT_NE(delegate->compareWindowController(), nullptr);
    auto* compareWindow = qobject_cast<QMainWindow*>(delegate->compareWindowController()->window());
    ASSERT_NE(compareWindow, nullptr);
    CompareViewController* view = delegate->compareWindowController()->compareViewController();
    // The comparison may still be running after the window opens. Hunk 0 is selected further down,
    // so its result has to be there first.
    MemoryAuditRunner::pumpUntil([view] { return !view->isComparingForTesting(); });
    activate(compareWindow);

    // The application's menus show in the compare window.
    EXPECT_EQ(compareWindow->menuBar()->actions(), MainMenu::installed()->actions());

    for (const char* selector : {"saveDocument:", "saveAllDocuments:", "menuShowFind:", "menuFindNext:",
                                 "closeCurrentTabAction:"})
        EXPECT_TRUE(CommandRouter::validate(item(QString::fromLatin1(selector)))) << selector;

    // Sent through the menu item, and the find bar is then looked for in the compare view, not in
    // the document window.
    ASSERT_TRUE(CommandRouter::send(item(QStringLiteral("menuShowFind:"))));
    EXPECT_TRUE(view->findBarVisibleForTesting());

    // Reads the file itself, not the pane's text, so a passing check means the save reached the
    // disk. If it cannot be opened the result is empty and matches none of the expected contents.
    auto rightOnDisk = [&] {
        QFile right(folder.filePath(QStringLiteral("right.txt")));
        return right.open(QIODevice::ReadOnly) ? right.readAll() : QByteArray();
    };

    // The window's own Ctrl+Shift+S (save all) wins over the menu's Save As key.
    view->selectHunkForTesting(0);
    // Copies the first hunk from left to right: the line \"right\" becomes \"left\" and \"same\"
    // stays, which gives the left\\nsame\\n expected on disk after the save.
    view->copyCurrentHunkForTesting(DiffSide::right);
    ASSERT_TRUE(view->hasUnsavedChanges());
    ASSERT_NE(compareWindow->focusWidget(), nullptr);
    QTest::keyClick(compareWindow->focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(view->hasUnsavedChanges());
    EXPECT_EQ(rightOnDisk(), QByteArray("left\nsame\n"));
    // Save As would have opened a file dialog as a child of this window. Finding none shows that
    // the key ran the window's own save and not the menu's command.
    EXPECT_EQ(compareWindow->findChild<QFileDialog*>(), nullptr);

    // Save All from the menu writes the comparison's modified side, not the document window's editor.
    view->rightPane()->document().replaceSourceLines(IndexRange{0, 1}, {QStringLiteral("edited")});
    // Proves that the edit was noticed. Without it, the check after the save would also pass if
    // there had been nothing to save.
    ASSERT_TRUE(view->hasUnsavedChanges());
    ASSERT_TRUE(CommandRouter::send(item(QStringLiteral("saveAllDocuments:"))));
    EXPECT_FALSE(view->hasUnsavedChanges());
    EXPECT_EQ(rightOnDisk(), QByteArray("edited\nsame\n"));
    EXPECT_EQ(delegate->windowControllers(), QList<DocumentWindow*>{window});

    // Close Tab closes the compare window and leaves the document window alone.
    ASSERT_TRUE(CommandRouter::send(item(QStringLiteral("closeCurrentTabAction:"))));
    // Waits for both effects, the hidden window and the released documents, because the close need
    // not complete within the send itself.
    MemoryAuditRunner::pumpUntil([&] { return !compareWindow->isVisible() && !view->hasDocuments(); });
    EXPECT_FALSE(compareWindow->isVisible());
    EXPECT_FALSE(view->hasDocuments());
    EXPECT_EQ(delegate->windowControllers(), QList<DocumentWindow*>{window});
}

// A plain QLineEdit is not an editor view, yet the standard editing selectors must work on it
// while it has the focus. The order counts: delete removes what selectAll has just selected, so
// \"abc\" becomes empty.
TEST_F(CommandRoutingTest, StandardEditingCommandsReachQtEditorsToo)
{
    auto* field = new QLineEdit(QStringLiteral("abc"), window);
    field->show();
    focus(field);
    EXPECT_TRUE(CommandRouter::send(item(QStringLiteral("selectAll:"))));
    EXPECT_EQ(field->selectedText(), QStringLiteral("abc"));
    EXPECT_TRUE(CommandRouter::send(item(QStringLiteral("delete:"))));
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(CommandRouter::validate(item(QStringLiteral("paste:"))));
}

TEST_F(CommandRoutingTest, CheckMarksFollowTheSettings)
{
    auto& settings = Platform::UserDefaults::standard();
    // One row names a switch, the default behind it, the value to store and the mark expected.
    // Several rows share a key and follow one another; each sets or removes its value first, so no
    // row inherits the one before.
    struct Case {
        const char* selector;
        const char* key;
        QJsonValue stored;  // undefined: absent
        bool checked;
    };
    // Stands for a key that is not stored at all, which differs from a stored false: for
    // ShowLineNumbers the absent key gives a mark and false gives none.
    const QJsonValue absent(QJsonValue::Undefined);
    // "On unless false" for the settings that default to on; "only true" for the others.
    // A number is no Boolean.
    const Case cases[] = {
        {"menuToggleLineNumbers:", "ShowLineNumbers", absent, true},
        {"menuToggleLineNumbers:", "ShowLineNumbers", true, true},
        {"menuToggleLineNumbers:", "ShowLineNumbers", false, false},
        {"menuToggleLineNumbers:", "ShowLineNumbers", 0, true},
        {"menuToggleHighlighting:", "HighlightingEnabled", false, false},
        {"menuToggleHighlighting:", "HighlightingEnabled", QStringLiteral("no"), true},
        {"menuToggleAutoIndent:", "AutoIndent", absent, true},
        {"menuToggleAutoIndent:", "AutoIndent", false, false},
        {"menuToggleSoftTabs:", "SoftTabs", false, false},
        {"menuToggleSoftTabs:", "SoftTabs", absent, true},
        {"menuToggleInvisibles:", "ShowInvisibles", absent, false},
        {"menuToggleInvisibles:", "ShowInvisibles", true, true},
        {"menuToggleInvisibles:", "ShowInvisibles", 1, false},
        {"menuToggleSmallToolbar:", "SmallToolbar", absent, false},
        {"menuToggleSmallToolbar:", "SmallToolbar", true, true},
    };
    focus(window->editor().editorTextView());
    // The odd types show the two rules apart. A stored 0 is not the Boolean false, so line numbers
    // stay marked; a stored 1 is not the Boolean true, so invisibles stay unmarked. The text
    // \"no\" likewise leaves highlighting on.
    for (const Case& test : cases) {
        const QString key = QString::fromLatin1(test.key);
        // An undefined value means absence, so the key is removed rather than set, which also
        // clears what an earlier row stored.
        if (test.stored.isUndefined())
            settings.removeObject(key);
        else
            settings.set(key, test.stored);
        QAction* switchItem = item(QString::fromLatin1(test.selector));
        ASSERT_NE(switchItem, nullptr) << test.selector;
        switchItem->setCheckable(true);
        // Starts from the opposite of the expected mark, so the check passes only if validate
        // really writes the state.
        switchItem->setChecked(!test.checked);
        // A switch nobody registered yet is disabled but shows the setting all the same.
        EXPECT_EQ(CommandRouter::validate(switchItem), isRegistered(test.selector)) << test.selector;
        EXPECT_EQ(switchItem->isChecked(), test.checked) << test.selector << " " << test.stored.toVariant().toString().toStdString();
    }
}

// These marks mirror the state of the window's editor. That state is changed through the editor's
// setters and not by sending the command, so reading it is tested even for a selector that nobody
// has registered.
TEST_F(CommandRoutingTest, CheckMarksFollowTheWindowAndAnotherWindowsSwitch)
{
    EditorViewController& editor = window->editor();
    focus(editor.editorTextView());
    // Pairs a selector with a setter for the state its mark shows. The lambdas capture nothing,
    // which lets them convert to plain function pointers; the editor is passed in at the call.
    struct Case {
        const char* selector;
        void (*setFlag)(EditorViewController&, bool);
    };
    const Case cases[] = {
        {"menuToggleWordWrap:", [](EditorViewController& e, bool on) { e.setWordWrapEnabled(on); }},
        {"menuToggleMinimap:", [](EditorViewController& e, bool on) { EditorFeatures::of<EditorMinimapFeature>(e).setShown(on); }},
        {"menuToggleStatusBar:", [](EditorViewController& e, bool on) { EditorFeatures::of<EditorStatusBar>(e).setShown(on); }},
        {"menuToggleSplitEditor:", [](EditorViewController& e, bool on) { e.panes().setSplitVisible(on); }},
        {LanguageCommandIds::toggleInlayHints, [](EditorViewController& e, bool on) { e.setShowInlayHints(on); }},
        {LanguageCommandIds::toggleCodeLens, [](EditorViewController& e, bool on) { e.setShowCodeLens(on); }},
    };
    for (const Case& test : cases) {
        // On comes before off, so the mark is seen to change in both directions and each flag is
        // left off for the next row.
        for (const bool on : {true, false}) {
            test.setFlag(editor, on);
            QAction* switchItem = item(QString::fromLatin1(test.selector));
            EXPECT_EQ(CommandRouter::validate(switchItem), isRegistered(test.selector));
            EXPECT_EQ(switchItem->isChecked(), on) << test.selector;
        }
    }
    // "Markdown 預覽" shares the split editor's mark.
    editor.panes().setSplitVisible(true);
    QList<QAction*> splitItems;
    forEachItem(MainMenu::installed()->actions(), [&](QAction* each) {
        if (each->property("selector") == QStringLiteral("menuToggleSplitEditor:"))
            splitItems.append(each);
    });
    // Two menu items carry this selector, so a lookup of a single item would leave one of them
    // unchecked. Both have to be validated, because the mark is set on the item passed in.
    ASSERT_EQ(splitItems.size(), 2);
    for (QAction* each : splitItems) {
        CommandRouter::validate(each);
        EXPECT_TRUE(each->isChecked());
    }

    // A grid of panes shows no minimap: its item says so, unchecked and greyed,
    // and its key changes nothing there.
    editor.panes().setSplitVisible(false);
    // Switched on while there is a single editor, so the missing mark in the grid can only come
    // from the layout.
    EditorFeatures::of<EditorMinimapFeature>(editor).setShown(true);
    QAction* minimap = item(QStringLiteral("menuToggleMinimap:"));
    editor.panes().setLayout(EditorPaneLayout::two);
    EXPECT_FALSE(CommandRouter::validate(minimap));
    EXPECT_FALSE(minimap->isChecked());
    CommandRouter::send(QStringLiteral("menuToggleMinimap:"), nullptr);
    // The feature keeps its own switch through the grid: the command sent there did not turn it
    // off. That is why the mark returns below as soon as the layout is single again.
    EXPECT_TRUE(EditorFeatures::of<EditorMinimapFeature>(editor).isShown());
    editor.panes().setLayout(EditorPaneLayout::single);
    EXPECT_TRUE(CommandRouter::validate(minimap));
    EXPECT_TRUE(minimap->isChecked());

    // Another window switched line numbers off: no mark here, whatever this window shows.
    Platform::UserDefaults::standard().set(QStringLiteral("ShowLineNumbers"), false);
    QAction* lineNumbers = item(QStringLiteral("menuToggleLineNumbers:"));
    EXPECT_EQ(CommandRouter::validate(lineNumbers), isRegistered("menuToggleLineNumbers:"));
    EXPECT_FALSE(lineNumbers->isChecked());
}

// In each list the items act as alternatives: after a choice exactly one may be marked, the chosen
// one. For encodings, the document and the status bar must agree with the menu as well.
TEST_F(CommandRoutingTest, TheEncodingAndLineEndingListsMarkTheDocumentsChoiceAndTheStatusBarNamesIt)
{
    EditorViewController& editor = window->editor();
    focus(editor.editorTextView());
    const std::shared_ptr<Document> document = editor.document();
    ASSERT_NE(document, nullptr);
    // Gathers all items with one selector in menu order. The items of a list share their selector,
    // so it cannot tell them apart; an encoding item is told by its data.
    const auto listItems = [](const QString& selector) {
        QList<QAction*> items;
        forEachItem(MainMenu::installed()->actions(), [&](QAction* each) {
            if (each->property("selector") == selector)
                items.append(each);
        });
        return items;
    };
    // The checked items of a list, as the menu shows them when it opens.
    const auto checked = [](const QList<QAction*>& items) {
        QList<QAction*> marked;
        for (QAction* each : items) {
            // Marks every item beforehand, so validate has to clear the wrong ones. If it left
            // them alone, the result would hold the whole list instead of one item.
            each->setChecked(true);
            CommandRouter::validate(each);
            if (each->isCheckable() && each->isChecked())
                marked.append(each);
        }
        return marked;
    };
    const QList<QAction*> encodings = listItems(QStringLiteral("menuSetEncoding:"));
    const QList<QAction*> endings = listItems(QStringLiteral("menuSetLineEnding:"));
    // The menu must offer one item for each known encoding, since the data of an item is used
    // below as an index into that same list.
    ASSERT_EQ(encodings.size(), qsizetype(TextEncoding::all().size()));
    ASSERT_EQ(endings.size(), 3);
    // Used only in the failure message, to show whether the status line changed at all.
    const QString statusBefore = EditorFeatures::of<EditorStatusBar>(editor).view()->string();
    // Last and first are the two ends of the list, so the second round has to move the mark away
    // from the item chosen in the first.
    for (QAction* chosen : {encodings.last(), encodings.first()}) {
        ASSERT_TRUE(CommandRouter::send(chosen));
        // The item's data is the position of its encoding in TextEncoding::all(), so the expected
        // encoding is found without reading the item's title.
        const TextEncoding& encoding = TextEncoding::all()[size_t(chosen->data().toInt())];
        EXPECT_EQ(document->encoding, encoding);
        EXPECT_EQ(checked(encodings), QList<QAction*>{chosen}) << encoding.name.toStdString();
        EXPECT_TRUE(EditorFeatures::of<EditorStatusBar>(editor).view()->string().contains(encoding.shownName()))
            << EditorFeatures::of<EditorStatusBar>(editor).view()->string().toStdString() << " (before: " << statusBefore.toStdString() << ")";
    }
    // Goes through all three endings without repeating one, so each round after the first must
    // take the mark from the item chosen before it.
    for (QAction* chosen : {endings[1], endings[2], endings[0]}) {
        ASSERT_TRUE(CommandRouter::send(chosen));
        EXPECT_EQ(checked(endings), QList<QAction*>{chosen}) << chosen->text().toStdString();
    }
}

// The expected mark is read from the widgets themselves, just before and after validation, so a
// mark that follows some other flag than the one the command changes is caught.
TEST_F(CommandRoutingTest, TheTabBarAndSidebarMarksReadWhatTheirCommandsChange)
{
    EditorViewController& editor = window->editor();
    focus(editor.editorTextView());
    QWidget* strip = editor.tabBarController() ? editor.tabBarController()->view() : nullptr;
    ASSERT_NE(strip, nullptr);
    // These readers capture the strip or the editor, which a plain function pointer cannot hold,
    // hence std::function.
    struct Case {
        const char* selector;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"menuToggleTabBar:", [strip] { return !strip->isHidden(); }},
        {"toggleSidebarAction:", [&editor] { return editor.sidebarIsVisible() && editor.sidebarController()
                                                    && !editor.sidebarController()->sidebarView()->isHidden(); }},
    };
    for (const Case& test : cases) {
        QAction* switchItem = item(QString::fromLatin1(test.selector));
        ASSERT_NE(switchItem, nullptr) << test.selector;
        // Both ways round, from whatever the window starts with.
        for (int turn = 0; turn < 3; ++turn) {
            // Sets the wrong mark on purpose, so a validate that leaves the item untouched fails
            // in this turn.
            switchItem->setChecked(!test.shown());
            EXPECT_TRUE(CommandRouter::validate(switchItem)) << test.selector;
            EXPECT_TRUE(switchItem->isCheckable()) << test.selector;
            EXPECT_EQ(switchItem->isChecked(), test.shown()) << test.selector << " turn " << turn;
            ASSERT_TRUE(CommandRouter::send(switchItem)) << test.selector;
        }
    }
}

// Follows one selector through three stages: without a handler, with one, and with one whose
// validation refuses. The same menu item is used throughout, so its enabled state must follow the
// registry without another rebuild.
TEST_F(CommandRoutingTest, AnItemNobodyRegisteredIsDisabledAndItsKeyDoesNothing)
{
    EditorViewController& editor = window->editor();
    focus(editor.editorTextView());
    CommandRegistry& registry = CommandRegistry::shared();
    const QString selector = QStringLiteral("menuDuplicateLine:");
    // Must come before the rebuild, so that the menu is built while nobody answers this selector.
    // Its destructor puts the module's own command back, also when an assertion ends the test
    // early.
    const SetAside setAside(selector);
    MainMenu::rebuild(delegate.get());
    QAction* duplicate = item(selector);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_FALSE(duplicate->isEnabled());
    EXPECT_FALSE(CommandRouter::validate(duplicate));
    EXPECT_FALSE(CommandRouter::send(duplicate));
    EXPECT_FALSE(CommandRouter::send(selector));
    EXPECT_FALSE(CommandRouter::state(selector).enabled);
    // Showing and hiding its menu leaves it disabled.
    QMenu* menu = qobject_cast<QMenu*>(duplicate->parent());
    ASSERT_NE(menu, nullptr);
    // Emitting the signal runs what is connected to it without opening a popup that would wait for
    // the user.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(duplicate->isEnabled());
    Q_EMIT menu->aboutToHide();
    EXPECT_FALSE(duplicate->isEnabled());

    // Once a module registers it, the same item is enabled and runs the handler on
    // the focused editor, by menu, by key and by name.
    QList<EditorViewController*> reached;
    registry.add(selector, CommandReceiver::editor, [&](const CommandContext& context) { reached.append(context.editor); });
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(duplicate->isEnabled());
    Q_EMIT menu->aboutToHide();
    // The item has to stay enabled with its menu closed, because the key press further down uses
    // the shortcut of that item, and Qt ignores the shortcut of a disabled action.
    EXPECT_TRUE(duplicate->isEnabled());
    EXPECT_TRUE(CommandRouter::send(duplicate));
    EXPECT_TRUE(CommandRouter::send(selector));
    QTest::keyClick(editor.editorTextView(), Qt::Key_D, Qt::ControlModifier);
    // One entry for each of the three ways: the item, the selector by name, and Ctrl+D. All of
    // them name the focused editor.
    EXPECT_EQ(reached, (QList<EditorViewController*>{&editor, &editor, &editor}));

    // A validation that says disabled disables the item and keeps the handler from running.
    registry.add(
        selector, CommandReceiver::editor, [&](const CommandContext& context) { reached.append(context.editor); },
        [](const CommandContext&) { return CommandState{.enabled = false, .checked = {}}; });
    EXPECT_FALSE(CommandRouter::validate(duplicate));
    EXPECT_FALSE(CommandRouter::send(duplicate));
    // Still the three runs from before. Had the refused send reached either the first handler or
    // the second, the count would have grown, since both append to the same list.
    EXPECT_EQ(reached.size(), 3);
}

// The caret stands at offset 5, one character into \"two\", whose line starts at 4. The same
// column is offset 0 + 1 = 1 in the line above and 8 + 1 = 9 in the line below, which are the
// positions expected for the extra carets.
TEST_F(CommandRoutingTest, ExtraCaretCommandsActOnTheFocusedTextView)
{
    EditorTextView* view = window->editor().editorTextView();
    view->setString(QStringLiteral("one\ntwo\nthree\n"));
    view->setSelectedRange(Platform::TextRange{5, 0});
    focus(view);
    MainMenu::rebuild(delegate.get());
    for (const char* selector : {"menuAddCursorAbove:", "menuAddCursorBelow:", "menuClearExtraCursors:"}) {
        QAction* action = item(QString::fromLatin1(selector));
        ASSERT_NE(action, nullptr) << selector;
        EXPECT_TRUE(CommandRouter::validate(action)) << selector;
    }

    EXPECT_TRUE(CommandRouter::send(item(QStringLiteral("menuAddCursorAbove:"))));
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{1}));
    // Clears the caret at 1 before the next one is added, so the last check expects 9 alone.
    EXPECT_TRUE(CommandRouter::send(item(QStringLiteral("menuClearExtraCursors:"))));
    EXPECT_FALSE(view->hasExtraCursors());
    EXPECT_TRUE(CommandRouter::send(QStringLiteral("menuAddCursorBelow:")));
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{9}));
}

// One selector gets a handler for three receivers at once. They are added in the reverse of the
// expected order, editor first and delegate last, so the result cannot come from the order of
// registration.
TEST_F(CommandRoutingTest, TheDelegateIsAskedBeforeTheFocusedWidgetAndTheEditor)
{
    focus(window->editor().editorTextView());
    CommandRegistry& registry = CommandRegistry::shared();
    const QString selector = QStringLiteral("menuReverseLines:");
    const SetAside setAside(selector);
    QStringList reached;
    registry.add(selector, CommandReceiver::editor, [&](const CommandContext&) { reached.append(QStringLiteral("editor")); });
    registry.add(selector, CommandReceiver::focusedWidget, [&](const CommandContext& context) {
        EXPECT_EQ(context.focusWidget, window->editor().editorTextView());
        reached.append(QStringLiteral("focus"));
    });
    registry.add(selector, CommandReceiver::delegate, [&](const CommandContext& context) {
        EXPECT_EQ(context.delegate, delegate.get());
        reached.append(QStringLiteral("delegate"));
    });
    // Each round sends once and then removes the receiver that should have answered, which
    // uncovers the next: delegate, then focused widget, then editor. With all three gone the send
    // after the loop finds nobody and returns false.
    for (CommandReceiver receiver : {CommandReceiver::delegate, CommandReceiver::focusedWidget, CommandReceiver::editor}) {
        EXPECT_TRUE(CommandRouter::send(selector));
        registry.remove(selector, receiver);
    }
    // The set-aside registrations are still out of the registry at this point, so no module's own
    // command can answer either.
    EXPECT_FALSE(CommandRouter::send(selector));
    EXPECT_EQ(reached, (QStringList{QStringLiteral("delegate"), QStringLiteral("focus"), QStringLiteral("editor")}));
}

// Lists the main menu's commands that no module registers yet, to follow how many
// are left; the list being non-empty is no failure.
TEST_F(CommandRoutingTest, ListsTheMenuCommandsNobodyRegistered)
{
    QStringList unregistered;
    forEachItem(MainMenu::installed()->actions(), [&](QAction* each) {
        const QString selector = CommandRouter::selectorOf(each);
        // Items without a selector have nothing to look up and are skipped. A selector carried by
        // several items is listed once, so the printed number counts commands and not items.
        if (!selector.isEmpty() && !CommandRegistry::shared().contains(selector) && !unregistered.contains(selector))
            unregistered.append(selector);
    });
    // The size is a qsizetype, whose width depends on the platform; the cast makes it match the
    // format.
    std::printf("%lld main-menu commands nobody registered:\n", static_cast<long long>(unregistered.size()));
    for (const QString& selector : std::as_const(unregistered))
        std::printf("  %s\n", qPrintable(selector));
    // Every item of those is disabled.
    forEachItem(MainMenu::installed()->actions(), [&](QAction* each) {
        if (unregistered.contains(CommandRouter::selectorOf(each))) {
            EXPECT_FALSE(each->isEnabled()) << qPrintable(CommandRouter::selectorOf(each));
        }
    });
}

} // namespace

namespace {

// The list is filled when the menu is about to show, so the signal is emitted in place of a click.
// The second opening would reveal entries left over from the first, since the list would then be
// longer than two.
TEST_F(CommandRoutingTest, TheWindowMenuListsTheOpenWindows)
{
    DocumentWindow* second = delegate->createNewDocumentWindow();
    // A fixed title makes the new window's entry recognisable. The first window's entry is
    // compared with whatever title it has.
    second->setWindowTitle(QStringLiteral("second.txt"));
    activate(second);
    QMenu* windowMenu = topMenu(MainMenu::installed(), 8);
    for (int opening = 0; opening < 2; ++opening) {  // the list is made anew each time
        Q_EMIT windowMenu->aboutToShow();
        QStringList listed;
        QString checked;
        // The menu holds other items too; only those with the windowListItem property belong to
        // the list, and a separator carrying it is not counted as a window.
        for (QAction* item : windowMenu->actions()) {
            if (item->property("windowListItem").toBool() && !item->isSeparator()) {
                listed.append(item->text());
                if (item->isChecked())
                    checked = item->text();
            }
        }
        EXPECT_EQ(listed, (QStringList{window->windowTitle(), QStringLiteral("second.txt")}));
        // The window activated last is the one that must be marked.
        EXPECT_EQ(checked, QStringLiteral("second.txt"));
    }
}

} // namespace

namespace {

// Takes the compare commands from nothing to compare, through a cancelled choice, to a real file,
// and finally to a full pair from the sidebar. The count of alerts is carried along, so an
// unexpected message in a later step shows up.
TEST_F(CommandRoutingTest, CompareItemsOpenThePickerOrTheCurrentTabsFile)
{
    QStringList alerts;
    // Answers each alert with its first button instead of showing it, and keeps title and
    // explanation as one string joined by a bar, so both are checked in a single comparison.
    Platform::Alert::answerHookForTesting = [&](const Platform::Alert& alert) {
        alerts << alert.messageText + u'|' + alert.informativeText;
        return int(Platform::Alert::firstButtonReturn);
    };
    focus(window->editor().editorTextView());

    // An untitled tab has nothing to compare: the alert, and no compare window.
    ASSERT_TRUE(CommandRouter::validate(item(QStringLiteral("compareWithCurrentTab:"))));
    ASSERT_TRUE(CommandRouter::send(item(QStringLiteral("compareWithCurrentTab:"))));
    EXPECT_EQ(alerts, QStringList{u"無法比對檔案|目前分頁尚未儲存，無法比對。"_qs});
    EXPECT_EQ(delegate->compareWindowController(), nullptr);

    // Compare Files asks for the first file on the key window; cancelling opens nothing.
    ASSERT_TRUE(CommandRouter::send(item(QStringLiteral("openCompareFromMenu:"))));
    // Searching below the document window also proves the panel's parent: it belongs to that
    // window and not to some other.
    auto* panel = window->findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    panel->reject();
    // There is no event to wait for when nothing should happen, so the loop runs briefly to give a
    // wrongly opened window or alert the chance to appear.
    MemoryAuditRunner::pump(0.05);
    EXPECT_EQ(delegate->compareWindowController(), nullptr);
    EXPECT_EQ(alerts.size(), 1) << "a cancelled panel is not an error";

    // A tab with a file, modified or not, goes to the left side and waits for the other.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("current.txt"));
    const QString otherPath = folder.filePath(QStringLiteral("other.txt"));
    for (const QString& each : {path, otherPath}) {
        QFile file(each);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    const QUrl url = QUrl::fromLocalFile(path);
    window->editor().openDocument(url);
    // The document may arrive after openDocument has returned. The wait is followed by an
    // assertion on the same condition, because the next lines use the document's pointer.
    MemoryAuditRunner::pumpUntil([&] { return window->editor().document() && window->editor().document()->fileURL == url; });
    ASSERT_TRUE(window->editor().document() && window->editor().document()->fileURL == url);
    // Marks the document as modified without changing its text; the command must still take the
    // file and raise no further alert.
    window->editor().document()->isModified = true;
    ASSERT_TRUE(CommandRouter::send(item(QStringLiteral("compareWithCurrentTab:"))));
    ASSERT_NE(delegate->compareWindowController(), nullptr);
    CompareViewController* view = delegate->compareWindowController()->compareViewController();
    EXPECT_EQ(view->leftURL(), url);
    // The right side has no file until the user picks one, so the compare window opens half
    // filled.
    EXPECT_FALSE(view->rightURL());
    EXPECT_EQ(alerts.size(), 1);

    // From the sidebar: the current tab's file on the left, the chosen one on the right.
    view->confirmDiscardHandlerForTesting = [] { return true; };
    delegate->compareFileWithCurrentFromSidebar(QUrl::fromLocalFile(otherPath));
    EXPECT_EQ(view->leftURL(), url);
    EXPECT_EQ(view->rightURL(), QUrl::fromLocalFile(otherPath));
    // Lets the comparison finish before the window is closed, while the temporary folder with both
    // files still exists.
    MemoryAuditRunner::pumpUntil([view] { return !view->isComparingForTesting(); });
    delegate->compareWindowController()->window()->close();
    MemoryAuditRunner::pump(0.05);
}

} // namespace
