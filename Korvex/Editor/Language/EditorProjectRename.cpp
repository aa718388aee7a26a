// The textual rename of a project, for symbols no language server renames.
#include "EditorLanguageEdits.h"

#include <Korvex/Editor/EditorViewController.h>
#include "LanguageCommandFeedback.h"
#include "OpenDocumentEdits.h"
#include "OutsideWriteConsent.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Language/ProjectRename.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Platform/Foundation/Dispatch.h>

#include <QFileInfo>
#include <QSet>

namespace {

// Where the walk found the name in an open document, in its current text.
std::vector<Platform::UndoableEdit::Edit> occurrences(const QString& text, const QRegularExpression& pattern,
                                                      const QString& newName)
{
    std::vector<Platform::UndoableEdit::Edit> edits;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        edits.push_back({Platform::TextRange{match.capturedStart(), match.capturedLength()}, newName});
    }
    return edits;
}

} // namespace

void EditorLanguageEdits::renameAcrossProject(const QString& oldName, const QString& newName, std::function<void()> finished)
{
    const auto refuse = [&] {
        LanguageCommandFeedback::beep();
        if (finished)
            finished();
    };
    const std::shared_ptr<Document>& document = m_editor.document();
    if (oldName.isEmpty() || oldName == newName || !document || !document->fileURL || m_projectRenameCancel)
        return refuse();
    const QString root = ProjectSymbolIndex::root(*document->fileURL).toLocalFile();
    const auto pattern = ProjectRename::wordPattern(oldName);
    if (root.isEmpty() || !pattern)
        return refuse();

    QHash<QUrl, QString> openTexts;
    for (const OpenDocumentEdits::OpenDocument& open : OpenDocumentEdits::all(m_editor)) {
        const QUrl url = FindInFilesEngine::standardizedFileURL(*open.document->fileURL);
        if (!openTexts.contains(url))
            openTexts.insert(url, open.document->content());
    }
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_projectRenameCancel = cancel;
    const QPointer<EditorLanguageEdits> weak(this);
    const QString rootFolder = FindInFilesEngine::standardizedFileURL(QUrl::fromLocalFile(root)).toLocalFile();
    const QSet<QString> extensions = TreeSitterHighlighter::supportedExtensions();
    // The project may reach past the window's folder (its root marker lies
    // higher up): files there change only when the user agrees.
    const WriteScope scope = OutsideWriteConsent::scopeOf(m_editor);
    // The walk, the reads, where each file really lies and the writes stay off
    // the interface thread; open documents are changed on it, each in one step.
    Platform::Dispatch::globalAsync([=, pattern = *pattern] {
        ProjectRename::Plan plan = ProjectRename::plan(rootFolder, pattern, newName, extensions, openTexts, cancel.get());
        QList<QUrl> files;
        for (const ProjectRename::FileChange& change : plan.changes)
            files.append(change.url);
        OutsideWriteConsent::Decision judged = OutsideWriteConsent::judge(scope, files);
        Platform::Dispatch::mainAsync([=, plan = std::move(plan), consent = std::move(judged)]() mutable {
            if (!weak || cancel->load())
                return;
            Outcome outcome;
            OutsideWriteConsent::askAboutOutside(weak->m_editor, scope, consent);
            if (!weak)
                return;
            outcome.failures = consent.refusals;
            if (!consent.proceed) {
                outcome.declined = consent.outside;
                weak->m_projectRenameCancel.reset();
                weak->reportOutcome(outcome);
                if (finished)
                    finished();
                return;
            }
            QList<ProjectRename::FileChange> diskChanges;
            // A file open under another name (a link, a hard link) is changed in
            // its document, and once, whatever names the walk found for it.
            QSet<const Document*> changedDocuments;
            for (const ProjectRename::FileChange& change : plan.changes) {
                if (consent.refused.contains(change.url))
                    continue;
                const auto open = OpenDocumentEdits::find(change.url, weak->m_editor);
                if (!change.isOpen && !open) {
                    diskChanges.append(change);
                    continue;
                }
                if (open && changedDocuments.contains(open->document.get()))
                    continue;
                if (open)
                    changedDocuments.insert(open->document.get());
                if (!open) {
                    // Closed since the walk: its disk file was not read, so it is left alone.
                    outcome.failures.append(QFileInfo(change.url.toLocalFile()).fileName() + QStringLiteral(": ")
                                            + Localization::string(QStringLiteral("讀取後已被修改")));
                    continue;
                }
                const auto edits = occurrences(open->document->content(), pattern, newName);
                if (!edits.empty() && OpenDocumentEdits::apply(*open, edits))
                    ++outcome.applied;
            }
            Platform::Dispatch::globalAsync([=] {
                // Each atomic write waits for its file to reach the disk: they go in parallel.
                std::vector<std::optional<QString>> failures(size_t(diskChanges.size()));
                Platform::Dispatch::concurrentPerform(failures.size(), [&](size_t i) {
                    failures[i] = ProjectRename::write(diskChanges[qsizetype(i)]);
                });
                Outcome written = outcome;
                for (size_t i = 0; i < failures.size(); ++i) {
                    if (failures[i])
                        written.failures.append(QFileInfo(diskChanges[qsizetype(i)].url.toLocalFile()).fileName()
                                                + QStringLiteral(": ") + *failures[i]);
                    else
                        ++written.applied;
                }
                Platform::Dispatch::mainAsync([=] {
                    if (!weak)
                        return;
                    weak->m_projectRenameCancel.reset();
                    if (written.applied > 0)
                        ProjectSymbolIndex::clearCache();
                    weak->reportOutcome(written);
                    if (finished)
                        finished();
                });
            });
        });
    });
}
