/*
 * Walks the application through a fixed series of windows and saves screenshots of their states.
 * The steps add lines to m_report and pump events in between, since painting and page loading need
 * the event loop. New windows register their closing in m_closers; finish runs that list, restores
 * the appearance mode and writes the report. A required window that cannot be made ends the tour
 * early, while a blank preview sets m_blankPreview, which turns the final result to false.
 * Pictures must be saved before expectPreviewShown reads them back from the output folder.
 */
#include "UIAuditTour.h"

#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "UIAuditFixtures.h"
#include "UIAuditReport.h"
#include "UIAuditRunner.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Appearance/AppLanguage.h>
#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/CompareHost/EditorCompareErrorPresenter.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/CompareHost/EditorCompareLocalization.h>
#include <Korvex/CompareHost/EditorCompareSyntaxProvider.h>
#include <Korvex/CompareHost/EditorCompareThemeProvider.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/Language/GrammarStatusPanelController.h>
#include <Korvex/Editor/MarkdownMode/MarkdownToolbarView.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/Preferences/FramedContentView.h>
#include <Korvex/Preferences/PreferencesWindowController.h>
#include <Korvex/Sidebar/SidebarViewController.h>
#include <Korvex/Toolbar/ToolbarCustomizationController.h>
#include <Korvex/Editor/EditorStatusBar.h>

#include <CompareCore/CompareFile.h>
#include <CompareUI/CompareHost.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonValue>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {

using UIAuditReport::flag;
using UIAuditReport::frameText;

// Opened in the main, tab and dark windows; run writes the file once, before the first of them
// needs it.
const QString markdownName = QStringLiteral("UI-Audit.md");
const QString appLanguageKey = QStringLiteral("AppLanguage");
const QString editorThemeKey = QStringLiteral("EditorTheme");

void centre(QWidget* window)
{
    // Uses the primary screen when the window has none, and leaves the window alone when there is
    // no screen. With an available area of 1920 by 1080 at the origin and a 1200 by 800 window,
    // the centres (959, 539) and (599, 399) put its corner at (360, 140).
    if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void bringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

qsizetype textLength(const EditorTextView* view)
{
    // In the report -1 tells a missing view from an empty document, which gives 0.
    return view ? UIAuditReport::characterCount(view->string()) : -1;
}

QWidget* previewView(const EditorViewController& editor)
{
    // The preview is itself a widget and can be null: capture then prints a skip, while
    // expectPreviewShown fails the screen if the web engine and preview library are there.
    return EditorFeatures::of<EditorMarkdownMode>(editor).preview();
}

// The stored editor theme again, or following the system when there was none
// (or it no longer reads as a theme).
void restoreEditorTheme(const std::optional<QByteArray>& saved)
{
    if (saved) {
        if (const Platform::Result<EditorTheme> theme = EditorTheme::decode(*saved)) {
            ThemeManager::shared().setEditorTheme(*theme);
            return;
        }
    }
    ThemeManager::shared().useSystemEditorTheme();
}

// The tour's fixed waits suit a warm page; the run's first page (the web engine
// starting) or a busy machine can take longer. Waits until the page holds text
// and the pane's pixels show it, asking again once each answer is in; at once
// without the preview library.
void waitForPage(MarkdownPreviewController* preview)
{
    if (!preview || !MarkdownKitLoader::api())
        return;
    // Pumping events can destroy the preview, so it is watched through a QPointer and the wait
    // ends as soon as it is gone.
    const QPointer<MarkdownPreviewController> target(preview);
    // Both flags are shared with the script's callback, which may still arrive after the wait has
    // ended and the locals are gone.
    auto holdsText = std::make_shared<bool>(false);
    auto asking = std::make_shared<bool>(false);
    MemoryAuditRunner::pumpUntil([&] {
        if (!target)
            return true;
        // Text alone is not enough, because the page can hold it before it is drawn; the pane is
        // grabbed and its ink counted as well.
        if (*holdsText) {
            if (target->paneView() && UIAuditRunner::showsPage(target->paneView()->grab().toImage()))
                return true;
            // Not painted yet: the next answer paces the next look.
            *holdsText = false;
        }
        // One question at a time: asking stays set until the answer is in, so repeated polls do
        // not pile up scripts.
        if (!*asking) {
            *asking = true;
            target->evaluateJavaScriptForTesting(QStringLiteral("document.body ? document.body.innerText.length : 0"),
                                                 [holdsText, asking](Platform::Result<QJsonValue> result) {
                                                     *asking = false;
                                                     *holdsText = result && result->toDouble() > 0;
                                                 });
        }
        return false;
    });
}

void waitForCompare(const CompareWindowController& compare)
{
    // Callers start the comparison first; the wait ends when the view is no longer comparing or
    // the pump gives up.
    MemoryAuditRunner::pumpUntil([&compare] { return !compare.compareViewController()->isComparingForTesting(); });
}

} // namespace

// The folder is moved into m_out, so m_workspace is built from the member, not the parameter, and
// m_out must be declared before it. The appearance mode is read here, before any step switches it,
// for finish to put back.
UIAuditTour::UIAuditTour(AppDelegate& delegate, QString outputFolder)
    : m_delegate(delegate)
    , m_out(std::move(outputFolder))
    , m_workspace(QDir(m_out).filePath(QStringLiteral("workspace")))
    , m_savedMode(ThemeManager::shared().appMode())
{
    m_report << QStringLiteral("Korvex UI audit") << QStringLiteral("output=") + m_out;
}

// Defined where CompareWindowController is a complete type, because destroying m_compare needs it.
UIAuditTour::~UIAuditTour() = default;

bool UIAuditTour::run()
{
    DocumentWindow* mainWindow =
        requiredWindow(QStringLiteral("creating main window"), QStringLiteral("FAILED: no editor window"));
    if (!mainWindow)
        return false;
    EditorViewController& main = mainWindow->editor();
    mainWindow->activateWindow();
    MemoryAuditRunner::pump(0.4);

    // The folder must be there before fixtures are written into it; the tab and compare files go
    // into the same one.
    QDir().mkpath(m_workspace);
    UIAuditFixtures::write(workspaceFile(markdownName), UIAuditFixtures::markdown());
    m_fixtures = {QUrl::fromLocalFile(workspaceFile(markdownName))};

    m_report << QStringLiteral("window=") + UIAuditReport::sizeText(main.view()->size());
    capture(main.view(), QStringLiteral("01-editor-blank.png"));
    markdownModes(main);

    // A false result here or from darkWindow comes after requiredWindow has called finish, so run
    // returns directly; a second finish would add another done line and write the report again.
    // The tour has changed neither the stored language nor the editor theme by then.
    if (!tabsAndSidebar())
        return false;
    preferences();
    grammarPanel(mainWindow);
    if (!darkWindow())
        return false;

    // The compare screens are taken in Traditional Chinese and in the light
    // appearance; the language and editor theme come back at the end.
    UIAuditRunner::log(QStringLiteral("compare window"));
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    // Remembers whether a value was stored at all, since an absent key is later removed again
    // rather than written with some default.
    const std::optional<QJsonValue> savedLanguage =
        defaults.hasStoredValue(appLanguageKey) ? std::optional(defaults.object(appLanguageKey)) : std::nullopt;
    // Read before compareWindow and sidebarEmptyState set editor themes of their own.
    const std::optional<QByteArray> savedTheme = defaults.data(editorThemeKey);
    defaults.setString(appLanguageKey, AppLanguages::rawValue(AppLanguage::traditionalChinese));
    ThemeManager::shared().setAppMode(ThemeMode::light);
    compareWindow();
    sidebarEmptyState();

    restoreEditorTheme(savedTheme);
    if (savedLanguage)
        defaults.set(appLanguageKey, *savedLanguage);
    else
        defaults.removeObject(appLanguageKey);

    finish();
    return !m_blankPreview;
}

// Takes one document through plain editing, split, full and editable preview in the same window;
// each mode starts from the one before, so the order matters. After a switch come a fixed pump,
// waitForPage, the pictures, and last the checks that read the pictures back.
void UIAuditTour::markdownModes(EditorViewController& main)
{
    UIAuditRunner::log(QStringLiteral("markdown edit"));
    main.openDocumentInTab(QUrl::fromLocalFile(workspaceFile(markdownName)));
    UIAuditRunner::log(QStringLiteral("opened markdown"));
    MemoryAuditRunner::pump(0.9);
    UIAuditRunner::log(QStringLiteral("pumped markdown"));

    const QWidget* toolbar = EditorFeatures::of<EditorMarkdownMode>(main).toolbar();
    // A missing toolbar is reported as hidden, with a zero frame.
    m_report << QStringLiteral("markdown toolbar hidden=%1 frame=%2")
                    .arg(flag(!toolbar || toolbar->isHidden()), frameText(toolbar));
    m_report << QStringLiteral("tabBar frame=") + frameText(main.tabBarController() ? main.tabBarController()->view() : nullptr);
    m_report << QStringLiteral("textView frame=") + frameText(main.editorTextView());
    const QWidget* minimap = EditorFeatures::of<EditorMinimapFeature>(main).view();
    m_report << QStringLiteral("minimap frame=%1 hidden=%2").arg(frameText(minimap), flag(!minimap || minimap->isHidden()));
    m_report << QStringLiteral("status frame=") + frameText(EditorFeatures::of<EditorStatusBar>(main).view());

    UIAuditRunner::log(QStringLiteral("capture markdown"));
    m_report << QStringLiteral("markdown text length=%1").arg(textLength(main.editorTextView()));
    // The preview is turned into a truth value here, so it reads true once the object exists,
    // whatever its page shows.
    m_report << QStringLiteral("split=%1 preview=%2").arg(flag(main.panes().isSplitVisible()), flag(EditorFeatures::of<EditorMarkdownMode>(main).preview()));
    capture(main.view(), QStringLiteral("02-editor-markdown.png"));
    capture(main.editorTextView(), QStringLiteral("02b-editor-textview.png"));
    UIAuditRunner::log(QStringLiteral("captured markdown"));

    UIAuditRunner::log(QStringLiteral("split preview"));
    EditorFeatures::of<EditorMarkdownMode>(main).showMarkdownPreview(MarkdownPreviewMode::split);
    UIAuditRunner::log(QStringLiteral("split shown"));
    MemoryAuditRunner::pump(2.5);
    waitForPage(EditorFeatures::of<EditorMarkdownMode>(main).preview());
    UIAuditRunner::log(QStringLiteral("split pumped"));
    UIAuditRunner::log(QStringLiteral("capture split"));
    m_report << QStringLiteral("split after preview=%1 preview=%2 text length=%3")
                    .arg(flag(main.panes().isSplitVisible()), flag(EditorFeatures::of<EditorMarkdownMode>(main).preview()))
                    .arg(textLength(main.editorTextView()));
    capture(main.view(), QStringLiteral("03-markdown-split.png"));
    capture(main.editorTextView(), QStringLiteral("03c-split-source.png"));
    capture(previewView(main), QStringLiteral("03d-split-preview-view.png"));
    UIAuditRunner::inspectPreview(EditorFeatures::of<EditorMarkdownMode>(main).preview(), QStringLiteral("split"));
    UIAuditRunner::capturePreview(EditorFeatures::of<EditorMarkdownMode>(main).preview(), QStringLiteral("03b-markdown-preview.png"), m_out);
    UIAuditRunner::log(QStringLiteral("captured split"));
    UIAuditRunner::capturePreview(EditorFeatures::of<EditorMarkdownMode>(main).preview(), QStringLiteral("03b-markdown-preview.png"), m_out);
    // The preview covers part of this picture, so its area is worked out within the main view; the
    // two pictures after it hold the preview alone and are checked whole.
    expectPreviewShown(QStringLiteral("03-markdown-split.png"), main.view(), previewView(main));
    expectPreviewShown(QStringLiteral("03d-split-preview-view.png"), previewView(main), previewView(main));
    expectPreviewShown(QStringLiteral("03b-markdown-preview.png"), previewView(main), previewView(main));

    UIAuditRunner::log(QStringLiteral("full preview"));
    EditorFeatures::of<EditorMarkdownMode>(main).showMarkdownPreview(MarkdownPreviewMode::full);
    MemoryAuditRunner::pump(1.5);
    waitForPage(EditorFeatures::of<EditorMarkdownMode>(main).preview());
    m_report << QStringLiteral("full preview=") + flag(EditorFeatures::of<EditorMarkdownMode>(main).preview());
    capture(main.view(), QStringLiteral("04-markdown-full.png"));
    capture(previewView(main), QStringLiteral("04d-full-preview-view.png"));
    UIAuditRunner::inspectPreview(EditorFeatures::of<EditorMarkdownMode>(main).preview(), QStringLiteral("full"));
    UIAuditRunner::capturePreview(EditorFeatures::of<EditorMarkdownMode>(main).preview(), QStringLiteral("04b-markdown-full-web.png"), m_out);
    expectPreviewShown(QStringLiteral("04-markdown-full.png"), main.view(), previewView(main));
    expectPreviewShown(QStringLiteral("04d-full-preview-view.png"), previewView(main), previewView(main));
    expectPreviewShown(QStringLiteral("04b-markdown-full-web.png"), previewView(main), previewView(main));

    UIAuditRunner::log(QStringLiteral("wysiwyg"));
    EditorFeatures::of<EditorMarkdownMode>(main).toggleEditablePreview();
    MemoryAuditRunner::pump(1.5);
    waitForPage(EditorFeatures::of<EditorMarkdownMode>(main).preview());
    capture(main.view(), QStringLiteral("05-markdown-wysiwyg.png"));
    capture(previewView(main), QStringLiteral("05d-wysiwyg-preview-view.png"));
    UIAuditRunner::inspectPreview(EditorFeatures::of<EditorMarkdownMode>(main).preview(), QStringLiteral("wysiwyg"));
    expectPreviewShown(QStringLiteral("05-markdown-wysiwyg.png"), main.view(), previewView(main));
    expectPreviewShown(QStringLiteral("05d-wysiwyg-preview-view.png"), previewView(main), previewView(main));
}

bool UIAuditTour::tabsAndSidebar()
{
    DocumentWindow* window = requiredWindow(QStringLiteral("tabs window"), QStringLiteral("FAILED: no tab window"));
    if (!window)
        return false;
    EditorViewController& editor = window->editor();
    // Joins the Markdown file from run in the list whose bookmarks finish forgets.
    m_fixtures += UIAuditFixtures::writeTabFiles(m_workspace);

    // The picture, document and spreadsheet files are not opened; they are in the folder for the
    // sidebar to list.
    for (const QString& name : {markdownName, QStringLiteral("notes.txt"), QStringLiteral("Greeting.swift"),
                                QStringLiteral("data.json")})
        editor.openDocumentInTab(QUrl::fromLocalFile(workspaceFile(name)));
    editor.setSidebarVisible(true);
    SidebarViewController* sidebar = SidebarViewController::of(editor);
    if (sidebar)
        sidebar->openFolder(QUrl::fromLocalFile(m_workspace));
    MemoryAuditRunner::pump(0.8);

    // The cast gives null for a controller of another class; the count is then -1 and the tab
    // selection below is skipped.
    auto* tabBar = dynamic_cast<TabBarController*>(editor.tabBarController());
    m_report << QStringLiteral("tab count=%1").arg(tabBar ? tabBar->dataSource.items.size() : -1);
    m_report << QStringLiteral("tab editor text length=%1").arg(textLength(editor.editorTextView()));
    capture(editor.view(), QStringLiteral("06-tabs-sidebar-files.png"));
    capture(editor.editorTextView(), QStringLiteral("06b-tabs-textview.png"));

    // The last file opened was data.json, so the Markdown tab is selected again: the outline needs
    // a document with headings.
    if (tabBar) {
        const QUrl markdown = QUrl::fromLocalFile(workspaceFile(markdownName));
        for (const std::shared_ptr<Document>& document : tabBar->documents()) {
            if (document->fileURL == markdown) {
                tabBar->selectTab(*document);
                break;
            }
        }
    }
    if (sidebar)
        sidebar->showMode(SidebarViewController::ContentMode::outline);
    MemoryAuditRunner::pump(0.9);
    waitForPage(EditorFeatures::of<EditorMarkdownMode>(editor).preview());
    capture(editor.view(), QStringLiteral("07-sidebar-outline.png"));
    // Checked just when this window has a preview; without the test a null one would be marked as
    // blank and fail the tour.
    if (EditorFeatures::of<EditorMarkdownMode>(editor).preview())
        expectPreviewShown(QStringLiteral("07-sidebar-outline.png"), editor.view(), previewView(editor));

    toolbarCustomization(editor);
    return true;
}

void UIAuditTour::toolbarCustomization(EditorViewController& editor)
{
    UIAuditRunner::log(QStringLiteral("toolbar customization"));
    // Shown without exec, so control stays here, and kept on the stack, so it is gone when the
    // function ends.
    ToolbarCustomizationController dialog(editor);
    centre(&dialog);
    bringForward(&dialog);
    MemoryAuditRunner::pump(0.4);
    capture(&dialog, QStringLiteral("16-toolbar-customize.png"));
    dialog.hide();
    dialog.close();
}

void UIAuditTour::preferences()
{
    UIAuditRunner::log(QStringLiteral("preferences"));
    // Reuses the shared controller when there is one. A new one stays in sharedInstance; finish
    // closes its window but does not delete the controller.
    if (!PreferencesWindowController::sharedInstance)
        PreferencesWindowController::sharedInstance = new PreferencesWindowController(m_delegate.preferencesHost(), &m_delegate);
    PreferencesWindowController& controller = *PreferencesWindowController::sharedInstance;
    controller.showWindow();
    QWidget* window = controller.window();
    if (window)
        bringForward(window);
    MemoryAuditRunner::pump(0.6);

    // Without a window or its framed content this step ends quietly and the tour goes on.
    QWidget* content = window ? window->findChild<FramedContentView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!content)
        return;
    content->ensurePolished();
    const QList<QWidget*> subviews = content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    m_report << QStringLiteral("prefs window=%1 content=%2 subviews=%3")
                    .arg(frameText(window), UIAuditReport::rectText(content->rect()))
                    .arg(subviews.size());
    for (const QWidget* subview : subviews)
        m_report << UIAuditReport::preferencesSubviewLine(subview);
    capture(content, QStringLiteral("08-preferences.png"));
    capturePDF(content, QStringLiteral("08-preferences-pdf.png"));
    // The index keeps names apart when several subviews share a class: a QLabel at index 3 gives
    // 08-pref-3-QLabel.png.
    for (qsizetype index = 0; index < subviews.size(); ++index)
        capturePDF(subviews.at(index),
                   QStringLiteral("08-pref-%1-%2.png").arg(index).arg(UIAuditReport::className(subviews.at(index))));
}

void UIAuditTour::grammarPanel(QWidget* nextTo)
{
    UIAuditRunner::log(QStringLiteral("grammar panel"));
    // Stays open after this step. finish closes and deletes it before it runs the closers, one of
    // which closes the window passed in here.
    m_grammarPanel = new GrammarStatusPanelController(nextTo);
    m_grammarPanel->show(nextTo);
    MemoryAuditRunner::pump(0.5);
    QWidget* content = m_grammarPanel->window();
    if (!content)
        return;
    const QList<QWidget*> subviews = content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    m_report << QStringLiteral("grammar panel subviews=%1").arg(subviews.size());
    for (const QWidget* subview : subviews) {
        // Views that are neither text nor button give an empty line and are left out, so fewer
        // lines than the count above may follow.
        if (const QString line = UIAuditReport::panelSubviewLine(subview); !line.isEmpty())
            m_report << line;
    }
    capture(content, QStringLiteral("09-grammar-packs.png"));
    capturePDF(content, QStringLiteral("09-grammar-packs-pdf.png"));
}

bool UIAuditTour::darkWindow()
{
    DocumentWindow* window = requiredWindow(QStringLiteral("dark window"), QStringLiteral("FAILED: no dark window"));
    if (!window)
        return false;
    EditorViewController& editor = window->editor();
    editor.openDocumentInTab(QUrl::fromLocalFile(workspaceFile(markdownName)));
    // Stays dark until run switches to light for the compare screens; finish brings back the mode
    // found at the start.
    ThemeManager::shared().setAppMode(ThemeMode::dark);
    MemoryAuditRunner::pump(0.6);
    EditorFeatures::of<EditorMarkdownMode>(editor).showMarkdownPreview(MarkdownPreviewMode::split);
    MemoryAuditRunner::pump(2.5);
    waitForPage(EditorFeatures::of<EditorMarkdownMode>(editor).preview());

    capture(editor.view(), QStringLiteral("10-dark-markdown-split.png"));
    capture(editor.editorTextView(), QStringLiteral("10c-dark-textview.png"));
    capture(previewView(editor), QStringLiteral("10d-dark-preview-view.png"));
    UIAuditRunner::inspectPreview(EditorFeatures::of<EditorMarkdownMode>(editor).preview(), QStringLiteral("dark"));
    UIAuditRunner::capturePreview(EditorFeatures::of<EditorMarkdownMode>(editor).preview(), QStringLiteral("10b-dark-markdown-preview.png"), m_out);
    expectPreviewShown(QStringLiteral("10-dark-markdown-split.png"), editor.view(), previewView(editor));
    expectPreviewShown(QStringLiteral("10d-dark-preview-view.png"), previewView(editor), previewView(editor));
    expectPreviewShown(QStringLiteral("10b-dark-markdown-preview.png"), previewView(editor), previewView(editor));
    return true;
}

void UIAuditTour::compareWindow()
{
    const QString left = workspaceFile(QStringLiteral("Compare-Left.cpp"));
    const QString right = workspaceFile(QStringLiteral("Compare-Right.cpp"));
    UIAuditFixtures::write(left, UIAuditFixtures::compareLeft());
    UIAuditFixtures::write(right, UIAuditFixtures::compareRight());

    // The audit's own compare window, built like the application's.
    auto host = std::make_shared<CompareHost>(
        std::make_shared<EditorCompareThemeProvider>(), std::make_shared<EditorCompareLocalization>(),
        std::make_shared<EditorCompareSyntaxProvider>(), std::make_shared<EditorCompareFileService>(),
        std::make_shared<EditorCompareErrorPresenter>());
    m_compare = std::make_unique<CompareWindowController>(host);
    CompareWindowController& compare = *m_compare;
    CompareViewController& view = *compare.compareViewController();
    // Closing at the end never asks: nothing of the audit's is ever saved.
    view.confirmDiscardHandlerForTesting = [] { return true; };
    // finish runs this before it resets m_compare; the test covers a controller that is already
    // gone or has no window.
    m_closers.append([this] {
        if (m_compare && m_compare->window()) {
            m_compare->window()->hide();
            m_compare->window()->close();
        }
    });
    compare.window()->resize(1200, 800);
    centre(compare.window());

    compare.compare(QUrl::fromLocalFile(left), QUrl::fromLocalFile(right));
    // The comparison can go on after compare returns, so it is waited for before the pump that
    // lets the result be drawn.
    waitForCompare(compare);
    MemoryAuditRunner::pump(0.4);
    capture(&view, QStringLiteral("11-compare.png"));

    compare.compareSingle(QUrl::fromLocalFile(left), DiffSide::left);
    MemoryAuditRunner::pump(0.4);
    capture(&view, QStringLiteral("11b-compare-single.png"));

    // Both sides are compared again, since the step before left a single file in the view and the
    // change list needs differences to show.
    compare.compare(QUrl::fromLocalFile(left), QUrl::fromLocalFile(right));
    waitForCompare(compare);
    view.focusPaneForTesting(DiffSide::left);
    view.toggleChangeListForTesting();
    view.showFind();
    view.searchForTesting(QStringLiteral("nLength"), false, false);
    MemoryAuditRunner::pump(0.3);
    capture(&view, QStringLiteral("12-compare-changes.png"));

    ThemeManager::shared().setEditorTheme(EditorTheme::defaultDark());
    MemoryAuditRunner::pump(0.6);
    capture(&view, QStringLiteral("13-compare-dark.png"));

    const QString longLeft = workspaceFile(QStringLiteral("CompareDocumentTestsLongFileName.cpp"));
    const QString longRight = workspaceFile(QStringLiteral("CompareDocumentTestsLongFileName-RightSide.cpp"));
    UIAuditFixtures::write(longLeft, UIAuditFixtures::compareLeftLong());
    UIAuditFixtures::write(longRight, UIAuditFixtures::compareRight());
    ThemeManager::shared().setEditorTheme(EditorTheme::defaultLight());
    // The files are loaded here and handed to install, in place of the URLs that compare takes. If
    // either cannot be loaded, screenshot 14 is left out but the tour goes on.
    EditorCompareFileService files;
    const Platform::Result<CompareFile> leftFile = files.loadCompareFile(QUrl::fromLocalFile(longLeft));
    const Platform::Result<CompareFile> rightFile = files.loadCompareFile(QUrl::fromLocalFile(longRight));
    if (!leftFile || !rightFile)
        return;
    view.install(*leftFile, *rightFile);
    waitForCompare(compare);
    MemoryAuditRunner::pump(0.4);
    capture(&view, QStringLiteral("14-compare-delete-long.png"));
}

void UIAuditTour::sidebarEmptyState()
{
    UIAuditRunner::log(QStringLiteral("sidebar empty state"));
    RecentItemsManager& recent = RecentItemsManager::shared();
    const std::optional<QUrl> savedWorkspace = recent.recentWorkspaceURL();
    // Cleared before the window is made, so that it starts with no recent workspace to draw on.
    // The old value is put back below even if no window could be made.
    recent.setRecentWorkspaceURL(std::nullopt);
    ThemeManager::shared().setEditorTheme(EditorTheme::defaultLight());
    if (DocumentWindow* window = newWindow(QSize(1000, 700))) {
        window->editor().setSidebarVisible(true);
        MemoryAuditRunner::pump(0.6);
        capture(window->editor().view(), QStringLiteral("15-sidebar-empty.png"));
    }
    recent.setRecentWorkspaceURL(savedWorkspace);
}

DocumentWindow* UIAuditTour::newWindow(const QSize& contentSize)
{
    DocumentWindow* window = m_delegate.createNewDocumentWindow();
    if (!window)
        return nullptr;
    // The window may be deleted before finish runs the closer, so it is held weakly and a null is
    // passed over.
    QPointer<DocumentWindow> weak(window);
    m_closers.append([weak] {
        if (!weak)
            return;
        // The tour's documents are never saved: closing asks nothing.
        weak->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
        weak->hide();
        weak->close();
    });
    // The content (the editor's view) gets the size; the menu bar comes on top.
    QWidget* content = window->editor().view();
    // Brings the sizes of window and content up to date, since the resize below relies on their
    // difference.
    if (QLayout* layout = window->layout())
        layout->activate();
    // Adds what surrounds the content to the size asked for. With a window of 900 by 650 and
    // content of 900 by 620 the difference is 0 by 30, so 1200 by 800 becomes 1200 by 830.
    window->resize(contentSize + (window->size() - content->size()));
    centre(window);
    bringForward(window);
    MemoryAuditRunner::pump(0.5);
    return window;
}

// On failure it writes the reason and finishes the tour itself, so a caller that gets null must
// simply return false.
DocumentWindow* UIAuditTour::requiredWindow(const QString& step, const QString& failure)
{
    UIAuditRunner::log(step);
    if (DocumentWindow* window = newWindow(QSize(1200, 800)))
        return window;
    m_report << failure;
    finish();
    return nullptr;
}

// The order matters: the panel goes before the windows, the closers run while m_compare still
// exists, a short pump lets pending events of the closed windows run, and then the compare
// controller is destroyed.
void UIAuditTour::finish()
{
    UIAuditRunner::log(QStringLiteral("finish"));
    if (m_grammarPanel) {
        m_grammarPanel->close();
        delete m_grammarPanel;
    }
    if (PreferencesWindowController::sharedInstance && PreferencesWindowController::sharedInstance->window())
        PreferencesWindowController::sharedInstance->window()->close();
    for (const std::function<void()>& close : std::as_const(m_closers))
        close();
    m_closers.clear();
    MemoryAuditRunner::pump(0.05);
    m_compare.reset();
    for (const QUrl& fixture : std::as_const(m_fixtures))
        SecurityScopedBookmarks::shared().forget(fixture);
    ThemeManager::shared().setAppMode(m_savedMode);

    // Also added after a failure, so it marks the end of the report, not success; the FAILED line
    // stands before it.
    m_report << QStringLiteral("done");
    const QString report = m_report.join(QLatin1Char('\n'));
    UIAuditFixtures::write(QDir(m_out).filePath(QStringLiteral("report.txt")), report.toUtf8());
    RunnerOutput::line(report);
}

void UIAuditTour::expectPreviewShown(const QString& name, const QWidget* screen, const QWidget* preview)
{
    // Two things excuse the check: a web engine that cannot start and a preview library that is
    // not loaded. The screen is then noted as skipped and the tour's result is not touched.
    std::optional<QString> reason = UIAuditRunner::skipReason();
    if (!reason && !MarkdownKitLoader::api())
        reason = MarkdownKitLoader::notLoadedError().description;
    if (reason) {
        m_report << QStringLiteral("preview shown %1 skipped: %2").arg(name, *reason);
        return;
    }
    // Reads the saved file, not the live view, so a picture that is not there gives a null image,
    // an empty area and a failure.
    const QImage picture(QDir(m_out).filePath(name));
    QRect area;
    if (preview && screen && !picture.isNull() && screen->width() > 0) {
        // The picture may hold more pixels than the view has points.
        const double scale = double(picture.width()) / screen->width();
        // For mapTo, screen must be the preview or one of its ancestors. A picture 2400 wide of a
        // view 1200 wide gives scale 2, so a preview at (600, 50) sized 600 by 700 is looked for
        // at (1200, 100), sized 1200 by 1400.
        const QRect rect(preview->mapTo(screen, QPoint(0, 0)), preview->size());
        area = QRect((QPointF(rect.topLeft()) * scale).toPoint(), (QSizeF(rect.size()) * scale).toSize());
    }
    const bool shown = !area.isEmpty() && UIAuditRunner::showsPage(picture.copy(area));
    m_report << QStringLiteral("preview shown %1=%2").arg(name, flag(shown));
    if (!shown) {
        m_report << QStringLiteral("FAILED: blank preview in ") + name;
        // Stays set for the rest of the tour: later good screens do not clear it, and run returns
        // false at the end.
        m_blankPreview = true;
    }
}

void UIAuditTour::capture(QWidget* view, const QString& name) const
{
    UIAuditRunner::capture(view, name, m_out);
}

void UIAuditTour::capturePDF(QWidget* view, const QString& name) const
{
    UIAuditRunner::capturePDF(view, name, m_out);
}

QString UIAuditTour::workspaceFile(const QString& name) const
{
    return QDir(m_workspace).filePath(name);
}
