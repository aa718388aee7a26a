#include "SelfTestRunner.h"

#include "IsolatedSettings.h"
#include "RunnerOutput.h"
#include "ScratchFolder.h"
#include "ScratchStores.h"

#include <Korvex/Highlighting/DynamicGrammarLoader.h>
#include <Korvex/Highlighting/GrammarManager.h>

#include <QStringView>
#include <QtGlobal>

#include <limits>

qint64 SelfTestRunner::failures = 0;

namespace {

void disableGrammarDownloads()
{
    GrammarManager::shared().downloadsEnabled = false;
}

// Identifiers of the grammar packs the loader holds.
QStringList loadedGrammarPacks()
{
    return DynamicGrammarLoader::shared().loadedLanguageIDs();
}

std::optional<QString> environmentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

bool SelfTestRunner::run()
{
    const IsolatedSettings settings;
    // Tests that open and close windows save the session, write sidecars and
    // autosave: into scratch stores, never over the user's session and recovery copies.
    const ScratchFolder storesFolder(QStringLiteral("stores"));
    const ScratchStores stores(storesFolder.path());
    failures = 0;

    if (!leavesGrammarDownloadsEnabled(environmentValue("KORVEX_TEST_DOWNLOADS")))
        disableGrammarDownloads();

    const QStringList loaded = loadedGrammarPacks();
    check(loaded.isEmpty(), QStringLiteral("No optional grammar loads at startup"),
          [&loaded] { return loadedGrammarsDetail(loaded); });

    testLocalization();
    testSecurityScopedBookmarks();
    testViewLocalization();
    testMultiLanguage();
    testIconButtons();
    testToolbar();
    testMenuBarExtra();
    testToolbarCustomization();
    testMenuShortcutWiring();
    testFinderIntegration();
    testToolbarActionSweep();
    testFeatureSweep();
    testUnifiedThemes();
    testMultiPaneEditing();
    testCloseAllTabsReleasesPanes();
    testReopenClosedTab();
    testReleaseFeatureExtras();
    testTabSizing();
    testTabResizeLayout();
    testDiagnosticsContext();
    testSearchEngine();
    testSearchReturnKeys();
    testFindHistory();
    testFindAllRows();
    testGitIgnoreAndGlobs();
    testFindInFilesEngine();
    testSearchBuffersAndFolders();
    testReplaceJournal();
    testTextInputAndUndo();
    testLargePasteUndoAndCaret();
    testLineNumbersAcrossEdits();
    testEditorScroller();
    testHexViewer();
    testCompare();
    testCompareEdgeCases();
    testModalPanelsAndShortcuts();
    testOpenLanguageFiles();
    testUndoLimitSetting();
    testTreeSitter();
    testParseTreePruning();
    testTabbedOpening();
    testStartupWorkspaceFlow();
    testPaneWindowChromeCommands();
    testBackgroundUndoPruning();
    testWindowCloseCleanup();
    testWindowCloseSession();
    testMinimapRelease();
    testCompilerDiagnostics();
    testWorkspaceEdits();
    testLanguageServerRegistry();
    testSidebarPanels();
    testSidebarUnsupportedFiles();
    testSidebarEmptyState();
    testMarkdownPreview();
    testDynamicGrammarPipeline();

    RunnerOutput::line(QStringLiteral("SKIP clangd live tests (external tools disabled)"));
    RunnerOutput::line(QStringLiteral("SKIP sourcekit-lsp live tests (external tools disabled)"));
    RunnerOutput::line(summaryLine(failures));
    return failures == 0;
}

void SelfTestRunner::check(bool outcome, const QString& name, const std::function<QString()>& detail)
{
    if (outcome) {
        RunnerOutput::line(QStringLiteral("PASS ") + name);
        return;
    }
    if (failures == std::numeric_limits<qint64>::max())
        qFatal("Self-test failure counter overflow");
    ++failures;
    const QString text = detail ? detail() : QString();
    RunnerOutput::line(text.isEmpty() ? QStringLiteral("FAIL ") + name
                                      : QStringLiteral("FAIL %1: %2").arg(name, text));
}

bool SelfTestRunner::containsCJK(const QString& text)
{
    for (const char32_t scalar : QStringView(text).toUcs4()) {
        if ((scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0x3400 && scalar <= 0x4DBF))
            return true;
    }
    return false;
}

QString SelfTestRunner::summaryLine(qint64 failureCount)
{
    return failureCount == 0 ? QStringLiteral("SELF TESTS PASSED")
                             : QStringLiteral("SELF TESTS FAILED (%1)").arg(failureCount);
}

bool SelfTestRunner::leavesGrammarDownloadsEnabled(const std::optional<QString>& environmentValue)
{
    return environmentValue == QStringLiteral("1");
}

QString SelfTestRunner::loadedGrammarsDetail(QStringList identifiers)
{
    identifiers.sort();
    return identifiers.join(QLatin1Char(','));
}
