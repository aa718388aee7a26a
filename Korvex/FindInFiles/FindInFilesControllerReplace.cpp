// The replace run of the find-in-files window: confirmation, the run on the
// window's queue, the open documents' new texts and the report.
#include "FindInFilesController.h"

#include "FindInFilesHost.h"
#include "FindInFilesRules.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/SearchCancellation.h>
#include <Korvex/Search/SearchEngine.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/UI/Alert.h>

#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPointer>
#include <QProgressBar>

// Reuses the listed results while they are still current and not empty. Otherwise it searches
// first and lets the search's completion ask for confirmation, so the counts in the question
// belong to the current fields. A call outside replace mode or during a run does nothing.
void FindInFilesController::replacePressed()
{
    if (m_mode != Mode::replace || m_isSearching)
        return;
    if (!m_needsSearch && m_lastOutcome && m_model->rowCount() > 0) {
        confirmReplace();
        return;
    }
    // The completion runs after this method may have returned, when the controller can already be
    // gone, so it holds a weak pointer instead of a bare this.
    const QPointer<FindInFilesController> weak(this);
    performSearch([weak] {
        if (weak)
            weak->confirmReplace();
    });
}

void FindInFilesController::confirmReplace()
{
    // Reached from the search's completion as well, so there may be no outcome or one without
    // groups. Both end with a beep before anything is asked.
    if (!m_lastOutcome || m_lastOutcome->groups.empty()) {
        beep();
        return;
    }
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("跨檔取代"));
    alert.informativeText = Localization::format(QStringLiteral("將修改 %d 個檔案、%d 處，並先備份原檔。要繼續嗎？"),
                                                 {qsizetype(m_lastOutcome->groups.size()), m_lastOutcome->matchCount()});
    alert.addButton(Localization::string(QStringLiteral("取代")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    if (alert.runModal() != Platform::Alert::firstButtonReturn)
        return;

    // The options, fields and open documents are read on the main thread once the modal alert is
    // answered, then copied into the job, so the worker needs neither the widgets nor the host.
    const FindInFilesOptions options = currentOptions();
    const QHash<QUrl, QString> buffers = openBuffers();
    const auto root = FindInFilesRules::replaceRoot(m_folderField->text(), buffers);
    if (!root)
        return;
    const QString replacementTemplate = m_replaceField->text();
    const bool preserveCase = m_preserveCaseCheckbox->isChecked();
    const QSet<QUrl> modified = m_host ? m_host->modifiedOpenURLs() : QSet<QUrl>();
    // This map goes to the engine and later to finishReplace() as the original texts, so both must
    // receive the same one.
    const QHash<QUrl, QString> overrides = FindInFilesRules::buffersForRun(*root, options.openTabsOnly, buffers);

    startSearching();
    m_statusLabel->setText(Localization::string(QStringLiteral("取代中…")));
    auto cancellation = std::make_shared<SearchCancellation>();
    // The token serves for cancelling and also as the identity of this run, compared when the
    // result comes back.
    m_cancellation = cancellation;
    const QPointer<FindInFilesController> weak(this);
    // Progress is posted to the main thread because it ends in the window's own widgets; the weak
    // pointer is tested there, just before use.
    const auto reportProgress = [weak](qsizetype done, qsizetype total) {
        Platform::Dispatch::mainAsync([weak, done, total] {
            if (weak)
                weak->progressReported(done, total, QStringLiteral("取代 %d / %d 個檔案…"));
        });
    };
    m_queue->async([weak, root = *root, options, replacementTemplate, preserveCase, modified, overrides, cancellation,
                    reportProgress] {
        FindInFilesReplaceResult result = FindInFilesEngine::replace(root, options, replacementTemplate, preserveCase,
                                                                     modified, overrides, cancellation.get(),
                                                                     reportProgress);
        Platform::Dispatch::mainAsync([=, result = std::move(result)]() mutable {
            // The result is taken only while the controller lives and this run's token is still
            // the current one.
            if (weak && weak->m_cancellation == cancellation)
                weak->finishReplace(std::move(result), overrides, options, replacementTemplate, preserveCase);
        });
    });
}

void FindInFilesController::finishReplace(FindInFilesReplaceResult result, const QHash<QUrl, QString>& originalBuffers,
                                          const FindInFilesOptions& options, const QString& replacementTemplate,
                                          bool preserveCase)
{
    // A document closed while the run went on cannot take its text: it is not
    // counted as changed, and an undo has nothing to give back to it.
    QHash<QUrl, BufferReplaceJournal::Change> changes;
    qsizetype unapplied = 0;
    for (auto it = result.updatedBuffers.begin(); it != result.updatedBuffers.end(); ++it) {
        const QUrl url = FindInFilesEngine::standardizedFileURL(it.key());
        // The engine's key may differ in form from the standardized URL, so the standardized one
        // is looked up first and the key as given is the fallback.
        const QString original = originalBuffers.value(url, originalBuffers.value(it.key()));
        if (m_host && m_host->applyBufferText(it.value(), url)) {
            changes.insert(url, BufferReplaceJournal::Change{original, it.value()});
            continue;
        }
        ++unapplied;
        --result.changedFiles;
        // The result has only a total, so the share of this document is found by repeating the
        // replacement on its original text with the same options and per-file limit. With 3 files
        // and 10 replacements, losing a document that had 4 leaves 2 files and 6.
        result.replacements -= SearchEngine::replaceAll(original, options.query, options.findOptions(),
                                                        replacementTemplate, preserveCase,
                                                        FindInFilesEngine::matchesPerFile).count;
    }
    BufferReplaceJournal::shared().setChanges(std::move(changes));

    finishRun();
    const QStringList lines = FindInFilesRules::replaceReport(result, unapplied);
    m_statusLabel->setText(lines.join(u' '));
    Platform::Alert alert;
    alert.alertStyle = Platform::Alert::Style::informational;
    alert.messageText = Localization::string(QStringLiteral("跨檔取代完成"));
    alert.informativeText = lines.join(u'\n');
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
    // The list still shows matches from before the replace, so the search runs again. The empty
    // completion keeps it from leading to another confirmation.
    performSearch({});
}
