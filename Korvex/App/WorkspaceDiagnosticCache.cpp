#include "WorkspaceDiagnosticCache.h"

void WorkspaceDiagnosticCache::update(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics)
{
    if (diagnostics.isEmpty()) {
        m_files.remove(url);
        return;
    }
    QList<Entry> entries;
    for (const WorkspaceDiagnostic& entry : diagnostics)
        entries.append({std::make_shared<const LSPDiagnostic>(entry.diagnostic), int(entry.line), int(entry.column)});
    m_files.insert(url, entries);
}

void WorkspaceDiagnosticCache::forget(const QUrl& url)
{
    m_files.remove(url);
}

QList<WorkspaceDiagnostic> WorkspaceDiagnosticCache::all() const
{
    QList<WorkspaceDiagnostic> list;
    for (auto file = m_files.cbegin(); file != m_files.cend(); ++file) {
        for (const Entry& entry : file.value())
            list.append({file.key(), *entry.diagnostic, entry.line, entry.column});
    }
    LanguageDecorations::sortWorkspaceDiagnostics(list);
    return list;
}
