// The find bar, the Markdown toolbar and the minimap on an editor whose view was
// built but never put in a window (the find bar's test shows it nowhere on
// screen): installed, they fill their places in the editor's chrome and the
// text gives them room; removed, they leave them and the text takes it back.
#include "EditorWindowFixture.h"

#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorLayoutMetrics.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Find/FindBarView.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/MarkdownMode/MarkdownToolbarView.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Editor/EditorFeatures.h>

#include <QPointer>

namespace {

using EditorFeaturePlacesTest = EditorWindowTest;

} // namespace

TEST_F(EditorFeaturePlacesTest, TheFindBarHangsUnderTheWindowChromeAndTheTextMovesDown)
{
    // Shown (nowhere on screen): the area's layout follows the bar as Qt lays out a shown view.
    editor->view()->setAttribute(Qt::WA_DontShowOnScreen);
    editor->view()->show();
    showText(QStringLiteral("one cat\ntwo cat\n"));
    editor->relayout();
    EditorChrome& chrome = editor->chrome();
    EditorFindFeature& find = EditorFeatures::of<EditorFindFeature>(*editor);
    const double inset = editor->chromeTopInset();
    const int textTop = view().geometry().top();
    const int textHeight = view().height();
    EXPECT_EQ(chrome.topBarsHeight(), 0);

    // The feature shows and hides its bar and asks for no layout: the text follows.
    for (int round = 0; round < 2; ++round) {
        find.showFind(false);
        ASSERT_TRUE(find.findBarView());
        EXPECT_EQ(chrome.topBarsHeight(), EditorFindFeature::barHeight);
        EXPECT_EQ(editor->chromeTopInset(), inset + EditorFindFeature::barHeight);
        EXPECT_TRUE(waitFor([&] { return view().geometry().top() == textTop + EditorFindFeature::barHeight; })) << round;
        const QRect bar = find.findBarView()->geometry();
        EXPECT_EQ(bar, QRect(0, int(inset), editor->view()->width(), EditorFindFeature::barHeight));
        EXPECT_EQ(view().height(), textHeight - EditorFindFeature::barHeight);

        find.hideFindPanel();
        EXPECT_EQ(chrome.topBarsHeight(), 0);
        EXPECT_TRUE(waitFor([&] { return view().geometry().top() == textTop; })) << round;
        EXPECT_EQ(view().height(), textHeight);
    }
    find.showFind(false);

    // Removed, the feature takes its bar along and the text moves back up.
    const QPointer<FindBarView> barView = find.findBarView();
    delete &find;
    EXPECT_EQ(editor->feature(EditorFindFeature::staticMetaObject), nullptr);
    EXPECT_TRUE(barView.isNull());
    EXPECT_EQ(chrome.topBarsHeight(), 0);
    editor->relayout();
    EXPECT_EQ(editor->chromeTopInset(), inset);
    EXPECT_EQ(view().geometry().top(), textTop);
}

TEST_F(EditorFeaturePlacesTest, TheMinimapStandsRightOfTheTextOnlyWhileOnAndGoesWithItsFeature)
{
    showText(QStringLiteral("alpha\nbeta\ngamma\n"));
    editor->relayout();
    EditorChrome& chrome = editor->chrome();
    EditorMinimapFeature& minimap = EditorFeatures::of<EditorMinimapFeature>(*editor);
    const int fullWidth = view().width();
    EXPECT_EQ(chrome.sideColumnWidth(), 0);

    EditorFeatures::of<EditorMinimapFeature>(*editor).setShown(true);
    editor->relayout();
    EXPECT_EQ(chrome.sideColumnWidth(), EditorMinimapFeature::width);
    ASSERT_TRUE(minimap.view());
    EXPECT_TRUE(minimap.view()->isVisibleTo(editor->view()));
    EXPECT_EQ(view().width(), fullWidth - int(EditorMinimapFeature::width));
    // Between the text and the scroller, as tall as the text.
    EXPECT_EQ(minimap.view()->geometry().right() + 1,
              editor->view()->width() - int(EditorLayoutMetrics::scrollerWidth));
    EXPECT_EQ(minimap.view()->geometry().top(), view().geometry().top());
    EXPECT_EQ(minimap.view()->height(), view().height());

    EditorFeatures::of<EditorMinimapFeature>(*editor).setShown(false);
    editor->relayout();
    EXPECT_EQ(chrome.sideColumnWidth(), 0);
    EXPECT_FALSE(minimap.view()->isVisibleTo(editor->view()));
    EXPECT_EQ(view().width(), fullWidth);

    // Switched on but removed: the place is empty and the text keeps the width.
    EditorFeatures::of<EditorMinimapFeature>(*editor).setShown(true);
    const QPointer<MinimapImageView> picture = minimap.view();
    delete &minimap;
    EXPECT_TRUE(picture.isNull());
    EXPECT_EQ(editor->feature(EditorMinimapFeature::staticMetaObject), nullptr);
    EXPECT_EQ(chrome.sideColumnWidth(), 0);
    editor->relayout();
    EXPECT_EQ(view().width(), fullWidth);
}

TEST_F(EditorFeaturePlacesTest, TheMarkdownToolbarStandsOverTheTextOnlyWhileAMarkdownDocumentIsShown)
{
    showText(QStringLiteral("plain"));
    editor->relayout();
    EditorChrome& chrome = editor->chrome();
    const int plainTop = view().geometry().top();
    EXPECT_EQ(chrome.topBarsHeight(), 0);

    auto markdown = std::make_shared<Document>();
    markdown->fileURL = url(QStringLiteral("notes.md"));
    markdown->setContent(QStringLiteral("# Title\n"));
    editor->setDocument(markdown);
    const MarkdownToolbarView* toolbar = EditorFeatures::of<EditorMarkdownMode>(*editor).toolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(chrome.topBarsHeight(), EditorMarkdownMode::toolbarHeight);
    EXPECT_EQ(chrome.areaBarsHeight(), EditorMarkdownMode::toolbarHeight);
    // Over the text column alone, the text directly under it.
    EXPECT_EQ(toolbar->geometry().top(), plainTop);
    EXPECT_EQ(toolbar->geometry().left(), view().geometry().left());
    EXPECT_EQ(toolbar->width(), view().width());
    EXPECT_EQ(view().geometry().top(), plainTop + int(EditorMarkdownMode::toolbarHeight));

    showText(QStringLiteral("plain again"));
    EXPECT_TRUE(toolbar->isHidden());
    EXPECT_EQ(chrome.topBarsHeight(), 0);
    EXPECT_EQ(view().geometry().top(), plainTop);
}
