#pragma once

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Toolbar/ToolbarCommandPath.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// An editor with its own settings file, and toolbar hooks that record what is
// sent and answer "enabled" for the selectors in `registered`.
class ToolbarFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
        ToolbarCommandPath::send = [this](const QString& selector, QObject*, EditorViewController& target) {
            sent.append(selector);
            targets.append(&target);
            return registered.contains(selector);
        };
        ToolbarCommandPath::state = [this](const QString& selector, EditorViewController&) {
            return CommandState{.enabled = registered.contains(selector), .checked = {}};
        };
        editor = EditorFeatures::makeEditor();
        editor->view();
        editor->setDocument(std::make_shared<Document>());
    }

    void TearDown() override
    {
        editor.reset();
        ToolbarCommandPath::send = {};
        ToolbarCommandPath::state = {};
        Platform::UserDefaults::setStandardFileOverride(QString());
    }

    Platform::UserDefaults& settings() { return Platform::UserDefaults::standard(); }

    QTemporaryDir folder;
    std::unique_ptr<EditorViewController> editor;
    QSet<QString> registered;
    QStringList sent;
    QList<EditorViewController*> targets;
};
