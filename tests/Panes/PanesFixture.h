/*
 * Gives pane tests an editor with real widget geometry and several tabs. SetUp extends the base
 * fixture with a tab strip and a shown window around the editor's view; a test then calls openTabs
 * and works through the editor's panes. TearDown takes this apart in a fixed order.
 */
#pragma once

#include <tests/EditorWindow/EditorWindowFixture.h>

#include <Korvex/Editor/EditorPaneHost.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorWindowSession.h>
#include <Korvex/Editor/PaneHeaderView.h>

#include <Platform/UI/OpenPanel.h>

#include <QLabel>

// An editor in a shown top-level window with a tab strip of named untitled documents.
class PanesTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        tabs = std::make_unique<FakeTabStrip>(*editor);
        editor->setTabBarController(tabs.get());
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        editor->view()->setParent(window.get());
        editor->view()->setGeometry(0, 0, 1000, 700);
        window->show();
        editor->relayout();
    }
    void TearDown() override
    {
        editor->panes().discardPaneEditors();
        // The editor was given a raw pointer to the strip, so it is cleared before the strip is
        // freed.
        editor->setTabBarController(nullptr);
        EditorWindowTest::TearDown();
        // A Qt parent deletes the children it still has, so the window goes only after the base
        // teardown.
        window.reset();
        tabs.reset();
    }

    // Tabs holding these texts, named "<i>.txt"; the first is shown.
    QList<std::shared_ptr<Document>> openTabs(const QStringList& texts)
    {
        QList<std::shared_ptr<Document>> documents;
        for (const QString& text : texts) {
            auto document = std::make_shared<Document>();
            document->setContent(text);
            // The size is read before the append, so names start at "0.txt".
            document->untitledName = QStringLiteral("%1.txt").arg(documents.size());
            tabs->addTab(document, false, false);
            documents.append(document);
        }
        // Needs at least one text, as the first document is taken unchecked.
        editor->switchToDocument(documents.first());
        return documents;
    }
    std::shared_ptr<Document> paneDocument(qsizetype pane) const { return editor->panes().hosts()[pane]->document(); }

    std::unique_ptr<FakeTabStrip> tabs;
    std::unique_ptr<QWidget> window;
};
