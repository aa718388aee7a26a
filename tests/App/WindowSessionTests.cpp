#include "AppTestSupport.h"

#include <tests/support/FakeEditorHost.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorWindowSession.h>
#include <Platform/Text/TextView.h>

namespace {

// Keeps its documents and the selected one; the editor shows what it selects.
class RecordingTabStrip : public EditorTabStrip {
public:
    QList<std::shared_ptr<Document>> documents() const override { return tabs; }
    void addTab(std::shared_ptr<Document> document, bool, bool select) override
    {
        tabs.append(document);
        if (select)
            selected = document;
    }
    bool selectTab(const QUrl&) override { return false; }
    void selectTab(const Document& document) override
    {
        for (const auto& tab : tabs)
            if (tab.get() == &document) {
                selected = tab;
                return;
            }
    }
    void syncTab(const Document&) override {}
    void clearTabs() override { tabs.clear(); }
    bool isViewShown() const override { return true; }

    QList<std::shared_ptr<Document>> tabs;
    std::shared_ptr<Document> selected;
};

class WindowSessionTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        EditorFeatureTable::install(editor);
        editor.view();
        editor.setTabBarController(&strip);
    }
    void TearDown() override
    {
        editor.setTabBarController(nullptr);
        AppShellTest::TearDown();
    }

    FakeEditorHost host;
    EditorViewController editor{host};
    RecordingTabStrip strip;
};

TEST_F(WindowSessionTest, TabsComeBackInOrderWithTheActiveOneShown)
{
    const QUrl file = writeFile("code.c", "int x;\n");
    const QString exactlyInline = QString(262144, u'x');
    const QString oneByteMore = exactlyInline + u'x';
    SessionState::WindowState saved;
    {
        EditorViewController source(host);
        EditorFeatureTable::install(source);
        source.view();
        RecordingTabStrip sourceStrip;
        source.setTabBarController(&sourceStrip);
        for (const QString& text : {exactlyInline, oneByteMore}) {
            auto document = std::make_shared<Document>();
            document->setContent(text);
            document->isModified = true;
            sourceStrip.addTab(document, false, false);
        }
        auto onDisk = std::make_shared<Document>();
        ASSERT_TRUE(onDisk->read(file).has_value());
        onDisk->setContent("edited, not saved");
        onDisk->isModified = true;
        sourceStrip.addTab(onDisk, false, true);
        source.setDocument(sourceStrip.tabs.at(1));
        saved = source.session().capture();
        source.setTabBarController(nullptr);
    }
    ASSERT_EQ(saved.documents.size(), 3);
    EXPECT_EQ(saved.activeDocumentIndex, 1);
    EXPECT_TRUE(saved.documents[0].content.has_value() && !saved.documents[0].contentFile);
    EXPECT_TRUE(!saved.documents[1].content && saved.documents[1].contentFile) << "one byte more goes to a sidecar";
    EXPECT_TRUE(!saved.documents[2].content && !saved.documents[2].contentFile) << "a file keeps its text on disk";

    const struct {
        qint64 active;
        int shown;
    } cases[] = {{1, 1}, {7, 2}, {-1, 0}};
    for (const auto& c : cases) {
        saved.activeDocumentIndex = c.active;
        editor.session().apply(saved);
        ASSERT_EQ(strip.tabs.size(), 3);
        EXPECT_EQ(strip.selected, strip.tabs.at(c.shown)) << c.active;
        EXPECT_EQ(editor.document(), strip.tabs.at(c.shown)) << c.active;
        EXPECT_EQ(strip.tabs[0]->content(), exactlyInline);
        EXPECT_EQ(strip.tabs[1]->content(), oneByteMore);
        EXPECT_TRUE(strip.tabs[1]->isModified);
        EXPECT_EQ(strip.tabs[2]->content(), "int x;\n") << "the file's text on disk, not the unsaved edit";
        EXPECT_FALSE(strip.tabs[2]->isModified);
        EXPECT_EQ(strip.tabs[2]->tabID, saved.documents[2].tabID);
    }
}

TEST_F(WindowSessionTest, AnEmptyWindowStateGivesOneBlankTabAndAnUnreadableFileKeepsItsTab)
{
    editor.session().apply({});
    ASSERT_EQ(strip.tabs.size(), 1);
    EXPECT_TRUE(editor.showsOnlyBlankDocument());

    SessionState::WindowState state;
    DocumentState missing;
    missing.fileURL = QUrl::fromLocalFile(path("gone.txt"));
    missing.isModified = true;
    DocumentState untitled;
    untitled.isModified = std::nullopt;
    untitled.content = QStringLiteral("inline");
    state.documents = {missing, untitled};
    state.sidebarWidth = 9000;
    editor.session().apply(state);
    ASSERT_EQ(strip.tabs.size(), 2);
    EXPECT_EQ(strip.tabs[0]->fileURL, missing.fileURL);
    EXPECT_TRUE(strip.tabs[0]->content().isEmpty());
    EXPECT_FALSE(strip.tabs[1]->isModified) << "an absent flag reads as not modified";
    EXPECT_EQ(editor.sidebarPreferredWidth(), 500);
}

} // namespace
