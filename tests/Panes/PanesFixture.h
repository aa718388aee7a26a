#pragma once

#include <tests/EditorWindow/EditorWindowFixture.h>

#include <Korvex/Editor/EditorPaneHost.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/PaneHeaderView.h>

#include <Platform/UI/OpenPanel.h>

#include <QLabel>

// A tab strip that keeps its documents in order and shows the selected one in
// the editor, as the window's strip does.
class PanesTabStrip : public EditorTabStrip {
public:
    explicit PanesTabStrip(EditorViewController& editor) : m_editor(editor) {}
    QList<std::shared_ptr<Document>> documents() const override { return m_documents; }
    void addTab(std::shared_ptr<Document> document, bool notifyDelegate, bool select) override
    {
        m_documents.append(document);
        if (notifyDelegate && select)
            m_editor.switchToDocument(document);
    }
    bool selectTab(const QUrl& fileURL) override
    {
        for (const auto& document : m_documents)
            if (document->fileURL == fileURL) {
                m_editor.switchToDocument(document);
                return true;
            }
        return false;
    }
    void syncTab(const Document&) override {}
    void clearTabs() override { m_documents.clear(); }
    bool isViewShown() const override { return true; }

private:
    EditorViewController& m_editor;
    QList<std::shared_ptr<Document>> m_documents;
};

// An editor in a shown top-level window with a tab strip of named untitled documents.
class PanesTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        tabs = std::make_unique<PanesTabStrip>(*editor);
        editor->tabBarController = tabs.get();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        editor->view()->setParent(window.get());
        editor->view()->setGeometry(0, 0, 1000, 700);
        window->show();
        editor->layoutBareEditor(true);
    }
    void TearDown() override
    {
        editor->discardPaneEditors();
        editor->tabBarController = nullptr;
        EditorWindowTest::TearDown();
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
            document->untitledName = QStringLiteral("%1.txt").arg(documents.size());
            tabs->addTab(document, false, false);
            documents.append(document);
        }
        editor->switchToDocument(documents.first());
        return documents;
    }
    std::shared_ptr<Document> paneDocument(qsizetype pane) const { return editor->paneHosts[pane]->document(); }

    std::unique_ptr<PanesTabStrip> tabs;
    std::unique_ptr<QWidget> window;
};
