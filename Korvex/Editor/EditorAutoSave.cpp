#include "EditorAutoSave.h"

#include "AutoSaveNoticeBar.h"
#include "EditorChrome.h"
#include "EditorEvents.h"
#include "EditorFeatures.h"
#include "EditorFileWatchFeature.h"
#include "EditorHost.h"
#include "EditorRootView.h"
#include "EditorViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QSet>
#include <QTimer>

EditorAutoSave::EditorAutoSave(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::appeared, this, &EditorAutoSave::startIfNeeded);
    // The interval may have changed: a new timer with the new one.
    connect(events, &EditorEvents::settingsChanged, this, [this] {
        stop();
        startIfNeeded();
    });
    connect(events, &EditorEvents::closing, this, &EditorAutoSave::stop);
    // A file saved by any means, or a tab closed, is no longer one autosave failed to write.
    connect(events, &EditorEvents::documentSaved, this,
            [this](const std::shared_ptr<Document>& document) { forgetFailure(document->tabID); });
    connect(events, &EditorEvents::documentClosed, this,
            [this](const std::shared_ptr<Document>& document) { forgetFailure(document->tabID); });
    editor.chrome().addTopBar(this, {
        .widget = [this]() -> QWidget* { return m_bar; },
        .height = AutoSaveNoticeBar::barHeight,
        .spansWindow = true,
        .place = [this](const QRect& frame) {
            m_bar->setGeometry(frame);
            m_bar->raise();
        },
    });
}

EditorAutoSave::~EditorAutoSave()
{
    // Removed from its editor, it takes its bar out of the window.
    delete m_bar.data();
}

std::optional<int> EditorAutoSave::interval()
{
    const qint64 seconds = Platform::UserDefaults::standard().integer(QStringLiteral("AutoSaveInterval"));
    // The preferences show 0 as "off": it stops the writes in place.
    if (seconds <= 0)
        return std::nullopt;
    return int(std::clamp<qint64>(seconds, 2, 24 * 3600));
}

void EditorAutoSave::startIfNeeded()
{
    if (m_timer)
        return;
    auto* timer = new QTimer(this);
    // With writes in place off, untitled texts still get their recovery copies.
    timer->setInterval(interval().value_or(recoveryCopyInterval) * 1000);
    connect(timer, &QTimer::timeout, this, &EditorAutoSave::tick);
    timer->start();
    m_timer = timer;
}

void EditorAutoSave::stop()
{
    if (m_timer)
        delete m_timer.data();
}

void EditorAutoSave::tick()
{
    const QList<std::shared_ptr<Document>> documents = m_editor.windowDocuments();
    const bool writesInPlace = interval().has_value();
    EditorFileWatchFeature& watch = EditorFeatures::of<EditorFileWatchFeature>(m_editor);
    for (const std::shared_ptr<Document>& document : documents) {
        if (!document->isModified)
            continue;
        const bool hasFile = document->fileURL && document->fileURL->isLocalFile();
        if (hasFile && !writesInPlace)
            continue;
        std::optional<Platform::Error> failed;
        // While the reload question is open the file is left to the answer.
        if (hasFile && !watch.isPrompting()) {
            using InPlaceSave = EditorViewController::InPlaceSave;
            const auto written = m_editor.writeInPlace(document);
            switch (written.value_or(InPlaceSave::declined)) {
            case InPlaceSave::saved:
                continue;
            case InPlaceSave::changedOutside:
                // A file changed by another program is never overwritten, whether or
                // not a check has noticed it yet or the question was put off: the
                // edits go to a recovery copy until the user decides.
                if (!document->hasExternalChange) {
                    document->hasExternalChange = true;
                    m_editor.syncTabForPane(*document);
                }
                break;
            case InPlaceSave::replacedByLink:
            case InPlaceSave::vanished:
                // Deleted, moved away or replaced by a link, it stays so; the watcher
                // says what became of it, and a save asks where to.
                watch.scheduleCheck();
                break;
            case InPlaceSave::notInPlace:
            case InPlaceSave::declined:
                break;
            }
            if (!written)
                failed = written.error();
        }
        const bool copied = RecoveryStore::write(document->content(), document->tabID);
        if (failed)
            noteFailure(*document, *failed, copied);
    }
    forgetSettledFailures();
    m_editor.host().autosaveDidRun();
}

void EditorAutoSave::noteFailure(const Document& document, const Platform::Error& error, bool copied)
{
    // The same failure again is told no more; its text may name a new scratch
    // file each time, so it is known by its kind.
    const auto told = m_failures.find(document.tabID);
    if (told != m_failures.end() && told->second.domain == error.domain && told->second.code == error.code
        && told->second.copied == copied)
        return;
    m_failures[document.tabID] = {document.displayName(), error.description, error.domain, error.code, copied};
    showNotice(true);
}

void EditorAutoSave::forgetSettledFailures()
{
    QSet<QUuid> modified;
    for (const std::shared_ptr<Document>& document : m_editor.windowDocuments())
        if (document->isModified)
            modified.insert(document->tabID);
    const size_t before = m_failures.size();
    std::erase_if(m_failures, [&modified](const auto& failure) { return !modified.contains(failure.first); });
    if (m_failures.size() != before)
        showNotice(false);
}

void EditorAutoSave::forgetFailure(const QUuid& tabID)
{
    if (m_failures.erase(tabID))
        showNotice(false);
}

void EditorAutoSave::showNotice(bool reveal)
{
    if (!m_bar && (m_failures.empty() || !m_editor.isViewLoaded()))
        return;
    if (!m_bar) {
        m_bar = new AutoSaveNoticeBar(m_editor.view());
        m_bar->hide();
    }
    QStringList lines;
    for (const auto& [tabID, failure] : m_failures) {
        lines.append(Localization::format(failure.copied ? QStringLiteral("無法自動儲存「%@」，變更已保留在復原副本中。原因：%@")
                                                         : QStringLiteral("無法自動儲存「%@」，復原副本也無法寫入。原因：%@"),
                                          {failure.name, failure.reason}));
    }
    m_bar->setText(lines.join(QStringLiteral("　")));
    const bool shown = !m_bar->isHidden();
    const bool show = !m_failures.empty() && (reveal || shown);
    if (show == shown)
        return;
    m_bar->setVisible(show);
}
