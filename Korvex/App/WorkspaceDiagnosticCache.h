#pragma once

#include <Korvex/Editor/Language/LanguageDecorations.h>

#include <QHash>
#include <QList>
#include <QUrl>

#include <memory>

// The language servers' latest diagnostics of every file, for the workspace
// list: a file's entries are replaced as a whole when its server reports again
// and dropped when the file's editor closes. Main thread only.
class WorkspaceDiagnosticCache {
public:
    // An empty list forgets the file.
    void update(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics);
    void forget(const QUrl& url);
    // Every file's diagnostics in the workspace list's order.
    QList<WorkspaceDiagnostic> all() const;

private:
    // One stored diagnostic of a file with its 1-based line and UTF-16 column.
    struct Entry {
        std::shared_ptr<const LSPDiagnostic> diagnostic;
        int line = 0;
        int column = 0;
    };
    QHash<QUrl, QList<Entry>> m_files;
};
