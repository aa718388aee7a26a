#include "EditorWindowFixture.h"

#include <Korvex/Editor/EditorAutoSave.h>
#include <Korvex/Editor/EditorEvents.h>

#include <QPointer>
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
    }

    QList<Platform::TextChange> changes;
    int selections = 0;
    QList<std::shared_ptr<Document>> shown, saved, reloaded;
    int themes = 0, settings = 0, closings = 0;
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

TEST_F(EditorWindowTest, AFeatureFollowsItsEditorAndLeavesWithIt)
{
    // Autosave subscribes: it starts when the window first shows, restarts on new
    // settings and stops when the window closes.
    EditorAutoSave& autoSave = editor->autoSave();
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
