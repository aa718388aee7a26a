#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The self-test suite started by "--self-test". It runs inside the real program,
// before the event loop, on the main thread; every test reports each of its checks
// through check() and waits only through MemoryAuditRunner::pump().
class SelfTestRunner {
public:
    SelfTestRunner() = delete;

    // Runs every test once, in a fixed order; true when no check failed.
    static bool run();

    // Prints "PASS <name>", or "FAIL <name>" followed by ": <detail>" when the
    // detail is not empty, and counts the failure. The detail is built only for a
    // failed check.
    static void check(bool outcome, const QString& name, const std::function<QString()>& detail = {});

    // Failed checks of the current run.
    static qint64 failures;

    // True when a scalar lies in U+4E00..U+9FFF or U+3400..U+4DBF.
    static bool containsCJK(const QString& text);

    // The closing line of a run with the given number of failures.
    static QString summaryLine(qint64 failureCount);
    // Grammar downloads stay as they are only when $KORVEX_TEST_DOWNLOADS is exactly "1".
    static bool leavesGrammarDownloadsEnabled(const std::optional<QString>& environmentValue);
    // The failure detail of the start-up grammar check: identifiers sorted, comma-joined.
    static QString loadedGrammarsDetail(QStringList identifiers);

private:
    static void testLocalization();
    static void testSecurityScopedBookmarks();
    static void testViewLocalization();
    static void testMultiLanguage();
    static void testIconButtons();
    static void testToolbar();
    static void testMenuBarExtra();
    static void testToolbarCustomization();
    static void testMenuShortcutWiring();
    static void testFinderIntegration();
    static void testToolbarActionSweep();
    static void testFeatureSweep();
    static void testUnifiedThemes();
    static void testMultiPaneEditing();
    static void testCloseAllTabsReleasesPanes();
    static void testReopenClosedTab();
    static void testReleaseFeatureExtras();
    static void testTabSizing();
    static void testTabResizeLayout();
    static void testDiagnosticsContext();
    static void testSearchEngine();
    static void testSearchReturnKeys();
    static void testFindHistory();
    static void testFindAllRows();
    static void testGitIgnoreAndGlobs();
    static void testFindInFilesEngine();
    static void testSearchBuffersAndFolders();
    static void testReplaceJournal();
    static void testTextInputAndUndo();
    static void testLargePasteUndoAndCaret();
    static void testLineNumbersAcrossEdits();
    static void testEditorScroller();
    static void testHexViewer();
    static void testCompare();
    static void testCompareEdgeCases();
    static void testModalPanelsAndShortcuts();
    static void testOpenLanguageFiles();
    static void testUndoLimitSetting();
    static void testTreeSitter();
    static void testParseTreePruning();
    static void testTabbedOpening();
    static void testStartupWorkspaceFlow();
    static void testPaneWindowChromeCommands();
    static void testBackgroundUndoPruning();
    static void testWindowCloseCleanup();
    static void testWindowCloseSession();
    static void testMinimapRelease();
    static void testCompilerDiagnostics();
    static void testWorkspaceEdits();
    static void testLanguageServerRegistry();
    static void testSidebarPanels();
    static void testSidebarUnsupportedFiles();
    static void testSidebarEmptyState();
    static void testMarkdownPreview();
    static void testDynamicGrammarPipeline();
};
