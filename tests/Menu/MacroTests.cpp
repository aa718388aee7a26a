#include "MenuTestSupport.h"

#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MacroManager.h>
#include <Korvex/Commands/MacroKeys.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// One shown, active document window; macros in a scratch data folder.
class MacroTest : public MenuTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        m_previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        MenuTest::SetUp();
        macros().stopRecording();
        macros().steps.clear();
        window = delegate->createNewDocumentWindow();
        activate(window);
    }

    void TearDown() override
    {
        macros().stopRecording();
        macros().steps.clear();
        MenuTest::TearDown();
        qputenv("XDG_DATA_HOME", m_previousData);
    }

    static MacroManager& macros() { return MacroManager::shared(); }

    static void activate(QWidget* shown)
    {
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        static_cast<DocumentWindow*>(shown)->focusEditor();
    }

    // Keys as the desktop delivers them: to the window, which hands them on.
    static void type(QWidget* window, const QString& text)
    {
        for (QChar character : text)
            QTest::keyClick(window->windowHandle(), character.toLatin1());
    }
    static void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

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
    press(window, Qt::Key_Left, Qt::ShiftModifier);
    press(window, Qt::Key_Left, Qt::ShiftModifier);
    // Cut through its key: the menu command is recorded, the Ctrl key is not.
    press(window, Qt::Key_X, Qt::ControlModifier);
    type(window, QStringLiteral("p"));
    delegate->toggleMacroRecording();
    ASSERT_EQ(text()->string(), QStringLiteral("help"));
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("● 錄製巨集中")));

    const std::vector<MacroStep>& steps = macros().steps;
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[0].characters, QStringLiteral("h"));
    EXPECT_EQ(steps[5].keyCode, MacroKeys::virtualKeyCode(Qt::Key_Left));
    EXPECT_EQ(steps[5].flags, MacroKeys::shiftFlag);
    EXPECT_EQ(steps[7].kind, MacroStep::Kind::menu);
    EXPECT_EQ(steps[7].actionName, QStringLiteral("cut:"));
    EXPECT_EQ(steps[7].menuTitle, QStringLiteral("剪下"));
    // Stopping stored the last macro.
    EXPECT_EQ(MacroLibrary::shared().loadLastMacro(), steps);

    DocumentWindow* second = delegate->createNewDocumentWindow();
    activate(second);
    delegate->playMacro();
    EXPECT_EQ(text(second)->string(), QStringLiteral("help"));
    EXPECT_FALSE(macros().isPlaying());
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
    delegate->playMacro();
    EXPECT_EQ(text()->string(), QStringLiteral("y"));
}

TEST_F(MacroTest, AMacroThatPlaysMacrosIsRefusedInsteadOfRecursing)
{
    macros().steps = {MacroStep::keyStep(0, 0, QStringLiteral("a"), QStringLiteral("a")),
                      MacroStep::menuStep(QStringLiteral("播放巨集"), QStringLiteral("playMacro:")),
                      MacroStep::keyStep(0, 0, QStringLiteral("b"), QStringLiteral("b"))};
    delegate->playMacro();
    EXPECT_EQ(text()->string(), QStringLiteral("ab"));

    // The macro menu's own items are not recorded.
    delegate->toggleMacroRecording();
    ASSERT_TRUE(CommandRouter::send(itemWithSelector(MainMenu::installed(), QStringLiteral("playMacro:"))));
    delegate->toggleMacroRecording();
    EXPECT_TRUE(macros().steps.empty());
}

TEST_F(MacroTest, MouseClicksPlayAtTheirPlaceInTheWindow)
{
    text()->setString(QStringLiteral("abc"));
    text()->setSelectedRange({3, 0});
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
        if (auto* field = qobject_cast<QLineEdit*>(alert.accessoryView.data()))
            field->setText(QStringLiteral("tidy/list"));
        return Platform::Alert::firstButtonReturn;
    };
    delegate->saveMacro();
    ASSERT_TRUE(delegate->savedMacroMenu);
    const QList<QAction*> items = delegate->savedMacroMenu->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front()->text(), QStringLiteral("tidy-list"));

    macros().steps.clear();
    ASSERT_TRUE(CommandRouter::send(items.front()));
    EXPECT_EQ(text()->string(), QStringLiteral("z"));
    EXPECT_TRUE(macros().steps.empty());  // the last macro stays as it was
}

TEST_F(MacroTest, AnUnreadableSavedMacroIsSetAsideWithOneAlert)
{
    ASSERT_TRUE(QDir().mkpath(MacroLibrary::shared().directory()));
    QFile broken(MacroLibrary::shared().directory() + QStringLiteral("/broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(R"([{"kind":"key"}])");
    broken.close();
    delegate->populateSavedMacroMenu(delegate->savedMacroMenu);
    QAction* item = delegate->savedMacroMenu->actions().value(0);
    ASSERT_TRUE(item && item->text() == QStringLiteral("broken"));

    int alerts = 0;
    Platform::Alert::answerHookForTesting = [&](const Platform::Alert&) {
        ++alerts;
        return Platform::Alert::firstButtonReturn;
    };
    CommandRouter::send(item);
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(text()->string().isEmpty());
    EXPECT_FALSE(QFile::exists(broken.fileName()));
    ASSERT_EQ(delegate->savedMacroMenu->actions().size(), 1);
    EXPECT_FALSE(delegate->savedMacroMenu->actions().front()->isEnabled());
}

} // namespace
