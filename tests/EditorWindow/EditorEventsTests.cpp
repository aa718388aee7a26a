#include "EditorWindowFixture.h"

#include <Korvex/Editor/EditorAutoSave.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Editor/EditorStatusBar.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include <QClipboard>
#include <QGuiApplication>

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QTimer>

namespace {

// A feature as the editor's features are made: an object that subscribes to one
// editor's events and keeps what it heard.
class Listener : public QObject {
public:
    explicit Listener(EditorEvents* events)
    {
        connect(events, &EditorEvents::textChanged, this, [this](const Platform::TextChange& change) {
            changes.append(change);
        });
        connect(events, &EditorEvents::selectionChanged, this, [this] { ++selections; });
        connect(events, &EditorEvents::documentShown, this, [this](const std::shared_ptr<Document>& document) {
            shown.append(document);
        });
        connect(events, &EditorEvents::documentSaved, this, [this](const std::shared_ptr<Document>& document) {
            saved.append(document);
        });
        connect(events, &EditorEvents::documentReloaded, this, [this](const std::shared_ptr<Document>& document) {
            reloaded.append(document);
        });
        connect(events, &EditorEvents::themeChanged, this, [this] { ++themes; });
        connect(events, &EditorEvents::settingsChanged, this, [this] { ++settings; });
        connect(events, &EditorEvents::closing, this, [this] { ++closings; });
        connect(events, &EditorEvents::textReplaced, this, [this] { ++replaced; });
        connect(events, &EditorEvents::scrolled, this, [this] { ++scrolls; });
        connect(events, &EditorEvents::focusChanged, this, [this](bool focused) { focus.append(focused); });
        connect(events, &EditorEvents::cachesReleased, this, [this] { ++releases; });
    }

    QList<Platform::TextChange> changes;
    int selections = 0;
    QList<std::shared_ptr<Document>> shown, saved, reloaded;
    int themes = 0, settings = 0, closings = 0;
    int replaced = 0, scrolls = 0, releases = 0;
    QList<bool> focus;
};

TEST_F(EditorWindowTest, SeveralListenersHearWhatHappensToTheDocuments)
{
    Listener first(editor->events());
    Listener second(editor->events());
    const QUrl file = writeFile(QStringLiteral("notes.txt"), "abc\n");
    auto document = showFile(file);
    view().setSelectedRange({3, 0});
    type(QStringLiteral("XY"));

    for (const Listener* listener : {&first, &second}) {
        EXPECT_EQ(listener->shown, QList<std::shared_ptr<Document>>{document});
        ASSERT_EQ(listener->changes.size(), 1);
        EXPECT_EQ(listener->changes[0].location, 3);
        EXPECT_EQ(listener->changes[0].insertedLength, 2);
        EXPECT_EQ(listener->changes[0].removedLength, 0);
        EXPECT_GE(listener->selections, 1);
    }

    editor->saveDocument();
    EXPECT_EQ(first.saved, QList<std::shared_ptr<Document>>{document});
    editor->menuReloadDocument();
    EXPECT_EQ(first.reloaded, QList<std::shared_ptr<Document>>{document});
    editor->applyTheme(EditorViewController::resolvedEditorTheme());
    editor->applyPreferences();
    EXPECT_EQ(first.themes, 1);
    EXPECT_EQ(first.settings, 1);
    // Text put in without an edit (a document shown) is no edit.
    showText(QStringLiteral("other"));
    EXPECT_EQ(first.changes.size(), 1);
}

TEST_F(EditorWindowTest, ScrollingFocusAndTextSwapsAreAnnounced)
{
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    Listener listener(editor->events());
    showText(lines.join(u'\n'));
    EXPECT_GE(listener.replaced, 1);
    EXPECT_TRUE(listener.changes.isEmpty());

    // A scroll is announced once; a layout that leaves the offset alone is not one.
    const int before = listener.scrolls;
    editor->setTextScrollOffset(120);
    editor->relayout();
    EXPECT_EQ(listener.scrolls, before + 1);
    editor->relayout();
    EXPECT_EQ(listener.scrolls, before + 1);
    QWheelEvent wheel(QPointF(10, 10), view().mapToGlobal(QPointF(10, 10)), QPoint(0, -60), QPoint(), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view(), &wheel);
    EXPECT_EQ(listener.scrolls, before + 2);

    QWidget window;
    editor->view()->setParent(&window);
    QLineEdit elsewhere(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view().setFocus(Qt::OtherFocusReason);
    elsewhere.setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(listener.focus, (QList<bool>{true, false}));
    editor->view()->setParent(nullptr);

    editor->releaseTransientDocumentCaches();
    EXPECT_EQ(listener.releases, 1);
}

// What one subscriber hears, in order: each text change with the caret it finds
// (the main view's), each selection change with the caret then.
class Sequence : public QObject {
public:
    Sequence(EditorEvents* events, EditorTextView& view)
    {
        connect(events, &EditorEvents::textChanged, this, [this, &view](const Platform::TextChange& change) {
            heard.append(QStringLiteral("text %1 -%2 +%3 caret %4")
                              .arg(change.location)
                              .arg(change.removedLength)
                              .arg(change.insertedLength)
                              .arg(view.selectedRange().location));
        });
        connect(events, &EditorEvents::selectionChanged, this, [this, &view] {
            heard.append(QStringLiteral("selection %1").arg(view.selectedRange().location));
        });
    }
    QStringList take() { return std::exchange(heard, {}); }
    QStringList heard;
};

TEST_F(EditorWindowTest, EveryEditIsAnnouncedOnceThenTheSelectionItMoved)
{
    auto document = showText(QStringLiteral("abc\n"));
    view().setSelectedRange({3, 0});
    Sequence sequence(editor->events(), view());
    QGuiApplication::clipboard()->setText(QStringLiteral("PQ"));
    struct Step {
        const char* name;
        std::function<void()> edit;
        QStringList heard;
    };
    const Step steps[] = {
        {"a typed key", [&] { QTest::keyClick(&view(), Qt::Key_X); },
         {"text 3 -0 +1 caret 4", "selection 4"}},
        {"a paste", [&] { view().paste(); },
         {"text 4 -0 +2 caret 6", "selection 6"}},
        // Undo takes the paste back and selects where it was.
        {"undo", [&] { view().undo(); },
         {"text 4 -2 +0 caret 4", "selection 4"}},
        // The other half of a split edits the same text: one announcement, then
        // the window's caret that the edit pushed along.
        {"an edit in the split", [&] {
             editor->panes().createSplitEditor();
             ASSERT_TRUE(editor->panes().splitTextView());
             editor->panes().splitTextView()->setSelectedRange({0, 0});
             editor->panes().splitTextView()->insertText(QStringLiteral("S"));
         },
         {"text 0 -0 +1 caret 5", "selection 5"}},
        // An edit made without a view (a replace in all, a workspace edit).
        {"an edit of the document", [&] {
             ASSERT_TRUE(Platform::UndoableEdit::replace(document->textStorage(), &document->undoManager(),
                                                         {2, 1}, QStringLiteral("bb")));
         },
         {"text 2 -1 +2 caret 6", "selection 6"}},
        // A key typed at several carets is one edit: one announcement covering
        // every caret, then the selection once.
        {"a key at two carets", [&] {
             view().setExtraCursorsForTesting({0});
             QTest::keyClick(&view(), '#');
         },
         {"text 0 -6 +8 caret 8", "selection 8"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        EXPECT_EQ(sequence.take(), step.heard);
    }
    EXPECT_EQ(document->content(), QStringLiteral("#Sabbcx#\n"));
    EXPECT_TRUE(document->isModified);
    // New text put in by the program is no edit.
    document->setContent(QStringLiteral("read again"));
    EXPECT_TRUE(sequence.take().filter(QStringLiteral("text")).isEmpty());
}

TEST_F(EditorWindowTest, TheStatusBarIsComposedOncePerKey)
{
    showText(QStringLiteral("one\ntwo\n"));
    view().setSelectedRange({3, 0});
    StatusBarTextView& bar = *EditorFeatures::of<EditorStatusBar>(*editor).view();
    // Whatever asked before the keys is done with.
    (void)bar.string();
    const auto composedAfter = [&](const std::function<void()>& step) {
        const int before = bar.compositionCountForTesting();
        step();
        QCoreApplication::sendPostedEvents();
        return bar.compositionCountForTesting() - before;
    };
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Left})
        EXPECT_EQ(composedAfter([&] { QTest::keyClick(&view(), key); }), 1) << key;
    // Read at once, it is composed then, and not again for the same turn.
    EXPECT_EQ(composedAfter([&] {
                  QTest::keyClick(&view(), Qt::Key_B);
                  EXPECT_TRUE(bar.string().startsWith(QStringLiteral("行 1，欄 5"))) << qPrintable(bar.string());
              }),
              1);
    // Nothing that it shows changed, nothing asked: nothing composed.
    EXPECT_EQ(composedAfter([&] { editor->relayout(); }), 0);
}

TEST_F(EditorWindowTest, AFeatureFollowsItsEditorAndLeavesWithIt)
{
    // Autosave subscribes: it starts when the window first shows, restarts on new
    // settings and stops when the window closes.
    EditorAutoSave& autoSave = EditorFeatures::of<EditorAutoSave>(*editor);
    EXPECT_EQ(autoSave.timer(), nullptr);
    editor->viewDidAppear();
    ASSERT_NE(autoSave.timer(), nullptr);
    EXPECT_EQ(autoSave.timer()->interval(), 30'000);
    Platform::UserDefaults::standard().setInteger(QStringLiteral("AutoSaveInterval"), 5);
    editor->applyPreferences();
    ASSERT_NE(autoSave.timer(), nullptr);
    EXPECT_EQ(autoSave.timer()->interval(), 5'000);

    Listener listener(editor->events());
    editor->prepareForWindowClose();
    EXPECT_EQ(listener.closings, 1);
    EXPECT_EQ(autoSave.timer(), nullptr);

    // The editor goes: its features and events go with it, and a listener that
    // outlives it hears nothing more.
    QPointer<EditorAutoSave> feature(&autoSave);
    QPointer<EditorEvents> events(editor->events());
    editor.reset();
    EXPECT_TRUE(feature.isNull());
    EXPECT_TRUE(events.isNull());
    EXPECT_EQ(listener.closings, 1);
}

} // namespace
