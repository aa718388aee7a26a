#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

// One server program with its arguments: an absolute path, or a bare name found
// through the search of LSPServerRegistry::executable().
struct LSPServerCandidate {
    QString executable;
    QStringList arguments;
};

// One language's entry: its extensions, its servers (most preferred first) and
// the names that mark its project root.
struct LSPServerConfiguration {
    QString languageID;
    QString displayName;
    QSet<QString> extensions;  // lower case, without the dot
    QList<LSPServerCandidate> candidates;
    QStringList rootMarkers;

    // The first candidate whose program is found: its path and arguments.
    std::optional<std::pair<QString, QStringList>> resolve() const;
};

// The servers known for twelve languages, and the lookups that turn a file into a
// configuration and a name into a program. Reads only the file system and the
// environment; any thread.
namespace LSPServerRegistry {

const QList<LSPServerConfiguration>& configurations();
// By the file's extension, in any letter case; none without an extension.
std::optional<LSPServerConfiguration> configuration(const QUrl& fileURL);
std::optional<LSPServerConfiguration> configuration(const QString& languageID);
// A name with "/" is tested as given. A bare name is looked for in the absolute
// folders of PATH (relative pieces such as "." are skipped), then in fixed tool
// folders and the user's own bin folders; each folder once.
std::optional<QString> executable(const QString& name);
// The folders searched for a bare name, in order (for tests).
QStringList searchFolders(const QString& pathVariable, const QString& homeFolder);

} // namespace LSPServerRegistry

// The nearest folder above a file that holds a package manifest or a project of
// the platform's build tool; none up to "/" (which itself is never examined).
std::optional<QUrl> packageRoot(const QUrl& fileURL);
// Whether compiler diagnostics of a Swift file can be trusted: a file outside any
// project, or a project that describes its build, yes; a bare project, no.
bool hasSwiftDiagnosticsContext(const QUrl& fileURL);
// Whether a language server's diagnostics of the file are shown: always, except
// for a Swift file without such a context (its server would report every
// symbol of the project as unknown).
bool acceptsServerDiagnostics(const QUrl& fileURL);

namespace XcodeBuildServer {
struct Project {
    QUrl root;
    QString flag;  // "-workspace" or "-project"
    QUrl path;
};
// The nearest workspace or project above a file, a workspace first.
std::optional<Project> project(const QUrl& fileURL);
} // namespace XcodeBuildServer
