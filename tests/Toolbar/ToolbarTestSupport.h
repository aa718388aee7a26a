/*
 * Gives toolbar tests a real editor whose settings live in a temporary folder, and a fake host
 * that answers for the application behind the toolbar. SetUp redirects the standard settings
 * first, then builds the editor and hands it a fresh document; TearDown undoes this in reverse. A
 * test fills the registered set to choose which ids count as enabled, and afterwards reads back
 * the ids and editors that were recorded.
 */
#pragma once

#include <tests/support/FakeEditorHost.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Toolbar/ToolbarCommandHost.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A toolbar host that records what is sent and answers "enabled" for the ids in
// `registered`.
class FakeToolbarHost : public ToolbarCommandHost {
public:
    bool send(const QString& id, QObject*, EditorViewController& target) override
    {
        // Recorded before the lookup, so an id answered with false still shows in the list.
        sent.append(id);
        targets.append(&target);
        return registered.contains(id);
    }
    CommandState state(const QString& id, EditorViewController&) override
    {
        return CommandState{.enabled = registered.contains(id), .checked = {}};
    }
    int recordedMacroSteps() const override { return macroSteps; }

    QSet<QString> registered;
    QStringList sent;
    QList<EditorViewController*> targets;
    int macroSteps = 0;
};

// An editor with its own settings file and a fake toolbar host.
class ToolbarFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
        editor = EditorFeatureTable::makeEditor(editorHost);
        editor->view();
        editor->setDocument(std::make_shared<Document>());
    }

    void TearDown() override
    {
        // The editor goes while the override still holds, so anything its destructor saves lands
        // in the temporary file.
        editor.reset();
        Platform::UserDefaults::setStandardFileOverride(QString());
    }

    Platform::UserDefaults& settings() { return Platform::UserDefaults::standard(); }

    QTemporaryDir folder;
    FakeEditorHost editorHost;
    std::unique_ptr<EditorViewController> editor;
    FakeToolbarHost host;
    QSet<QString>& registered = host.registered;
    QStringList& sent = host.sent;
    QList<EditorViewController*>& targets = host.targets;
};
