// Undoing an edit made in many places at once after a save: the document must be
// unsaved again, everyone following its text must hear of it, and closing must ask.
#include "EditorWindowFixture.h"

#include <tests/support/EventWait.h>

#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Language/EditorLanguageEdits.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/Find/FindBarView.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Start and end share one line, and the end is exclusive: renameAt(0, 4, 3, "x") covers characters
// 4 to 6, so "int cat;" becomes "int x;".
LSPTextEdit renameAt(qint64 line, qint64 character, qint64 length, const QString& to)
{
    return LSPTextEdit{{line, character}, {line, character + length}, to};
}

} // namespace

// Each case edits, saves, then undoes. The save puts the clean point after the edit, so the undo
// has to move the document away from it instead of back to it. The cases share one editor, so each
// pass builds its own tabs, files and documents and detaches them at the end.
TEST_F(EditorWindowTest, EveryManyPlaceEditUndoneAfterASaveIsUnsavedAgainAndClosingAsks)
{
    struct Case {
        const char* name;
        // Makes the edit; answers the document it changed.
        std::function<std::shared_ptr<Document>(FakeTabStrip&, const QUrl& shown, const QUrl& other)> edit;
    };
    const Case cases[] = {
        {"replace all",
         [this](FakeTabStrip&, const QUrl&, const QUrl&) {
             EditorFindFeature& find = EditorFeatures::of<EditorFindFeature>(*editor);
             find.showFind(true);
             // Both fields are filled before the click, because Replace All takes its query and
             // its replacement from the bar.
             find.findBarView()->searchField()->setText(QStringLiteral("cat"));
             find.findBarView()->replaceField()->setText(QStringLiteral("x"));
             find.findBarView()->replaceAllButton()->click();
             // On a busy machine Replace All finishes on the find queue, and its
             // edit lands a little later.
             QTest::qWaitFor([this] { return !editor->document()->content().contains(QStringLiteral("cat")); },
                             eventWaitLimitMs);
             return editor->document();
         }},
        {"workspace edit in the shown file (formatting, rename)",
         [this](FakeTabStrip&, const QUrl& shown, const QUrl&) {
             LSPWorkspaceEdit edit;
             // Only the first two of the three lines are edited. That is enough, as the test
             // compares the whole text with what was there before.
             edit.editsByURL[shown] = {renameAt(0, 4, 3, QStringLiteral("x")), renameAt(1, 4, 3, QStringLiteral("x"))};
             // The count is of files, not of text edits: two edits in one file give 1 here, and
             // three edits over two files give 2 in the next case.
             EXPECT_EQ(EditorFeatures::of<EditorLanguageEdits>(*editor).applyWorkspaceEdit(edit).applied, 1);
             return editor->document();
         }},
        {"rename reaching a file in another tab",
         [this](FakeTabStrip& tabs, const QUrl& shown, const QUrl& other) {
             LSPWorkspaceEdit edit;
             edit.editsByURL[shown] = {renameAt(0, 4, 3, QStringLiteral("x"))};
             edit.editsByURL[other] = {renameAt(0, 0, 3, QStringLiteral("x")), renameAt(0, 8, 3, QStringLiteral("x"))};
             EXPECT_EQ(EditorFeatures::of<EditorLanguageEdits>(*editor).applyWorkspaceEdit(edit).applied, 2);
             // The undo happens where the user goes: in that tab.
             editor->switchToDocument(tabs.documents().first());
             return editor->document();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The strip lives for one pass only and the editor holds a plain pointer to it, hence the
        // detaching at the end of the loop body.
        FakeTabStrip tabs(*editor);
        editor->setTabBarController(&tabs);
        const QUrl shownFile = writeFile(QStringLiteral("shown.cpp"), "int cat;\nint cat;\nint cat;\n");
        const QUrl otherFile = writeFile(QStringLiteral("other.cpp"), "cat = 1; cat = 2;\n");
        auto other = std::make_shared<Document>();
        ASSERT_TRUE(other->read(otherFile).has_value());
        tabs.addTab(other, false, false);
        auto shown = std::make_shared<Document>();
        ASSERT_TRUE(shown->read(shownFile).has_value());
        tabs.addTab(shown, true, true);

        const std::shared_ptr<Document> edited = c.edit(tabs, shownFile, otherFile);
        ASSERT_TRUE(edited);
        // The rename across tabs hands back the other document, so the text to expect after the
        // undo depends on which document came back.
        const QString before = edited == shown ? QStringLiteral("int cat;\nint cat;\nint cat;\n")
                                               : QStringLiteral("cat = 1; cat = 2;\n");
        // An edit that changed nothing would let the undo checks below pass without proving
        // anything.
        ASSERT_NE(edited->content(), before);
        editor->saveDocument();
        ASSERT_FALSE(edited->isModified);

        // Connected after the save, so announcements made by the edit itself are not counted. The
        // count is checked before the redo can add to it.
        int announced = 0;
        const QMetaObject::Connection counting =
            QObject::connect(editor->events(), &EditorEvents::textChanged, [&announced] { ++announced; });
        view().undo();
        EXPECT_EQ(edited->content(), before);
        EXPECT_TRUE(edited->isModified);
        EXPECT_TRUE(editor->view()->window()->windowTitle().contains(QStringLiteral("\u2022")))
            << editor->view()->window()->windowTitle().toStdString();
        EXPECT_GE(announced, 1) << "find, colours, outline and the language server follow this announcement";

        // Redo leads back to the saved text.
        view().redo();
        EXPECT_FALSE(edited->isModified);
        // Leaves the document modified again; after the redo it matched the saved text and closing
        // would have had nothing to ask.
        view().undo();
        QObject::disconnect(counting);

        // Alerts from earlier steps are dropped, so the size check below counts only the question
        // asked by closing.
        alertsShown.clear();
        alertAnswers = {Platform::Alert::thirdButtonReturn};  // cancel
        EXPECT_FALSE(editor->confirmClose(*edited));
        EXPECT_EQ(alertsShown.size(), 1);
        editor->setTabBarController(nullptr);
        editor->setDocument(nullptr);
    }
}

// With no file behind it, the empty start is the clean state: undoing "draft" returns to it, and
// redoing leaves it again.
TEST_F(EditorWindowTest, AnUntitledTabUndoneBackToEmptyIsNotModified)
{
    auto document = showText(QString());
    type(QStringLiteral("draft"));
    EXPECT_TRUE(document->isModified);
    view().undo();
    EXPECT_TRUE(document->content().isEmpty());
    EXPECT_FALSE(document->isModified);
    view().redo();
    EXPECT_TRUE(document->isModified);
}
