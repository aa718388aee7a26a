/*
 * Holds a fixed table of language servers and turns a file into a table entry, then that entry
 * into a program that is present on this machine. A lookup by extension or language ID picks the
 * entry, and resolve() tests its candidates through the executable search. A second group of
 * functions climbs the folders above a file to find its project and, for Swift, decides from that
 * project whether diagnostics count. Apart from the table, built on first use, nothing is cached,
 * so each call sees the current PATH and disk.
 */
#include "LSPServerRegistry.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Homebrew's prefix on Linux, where the same tools are installed as on the
// desktop platform the table was first written for.
const QString brewPrefix = QStringLiteral("/home/linuxbrew/.linuxbrew");

LSPServerCandidate candidate(const QString& executable, QStringList arguments = {})
{
    return {executable, std::move(arguments)};
}

// Each row is filled by position: language ID, display name, extensions, candidates in order of
// preference, root markers. Extensions must be written in lower case, because the lookup lowers
// the file's extension before comparing. No extension stands in two rows; if one did, the earlier
// row would win.
QList<LSPServerConfiguration> makeConfigurations()
{
    const QString clangdPath = QStringLiteral("/usr/bin/clangd");
    const QStringList cMarkers{QStringLiteral("compile_commands.json"), QStringLiteral("buildServer.json"),
                               QStringLiteral(".clangd"), QStringLiteral("CMakeLists.txt"), QStringLiteral("Makefile")};
    const QStringList objcMarkers{QStringLiteral("compile_commands.json"), QStringLiteral("buildServer.json"),
                                  QStringLiteral(".clangd")};
    // The last candidate needs its full path because the fixed search folders include the prefix's
    // "/bin" but not its "/opt/llvm/bin".
    const QList<LSPServerCandidate> cServers{candidate(clangdPath), candidate(QStringLiteral("clangd")),
                                             candidate(brewPrefix + QStringLiteral("/opt/llvm/bin/clangd"))};
    const QList<LSPServerCandidate> objcServers{candidate(clangdPath), candidate(QStringLiteral("clangd"))};
    const LSPServerCandidate typescriptServer =
        candidate(QStringLiteral("typescript-language-server"), {QStringLiteral("--stdio")});
    return {
        {QStringLiteral("swift"), QStringLiteral("Swift"), {QStringLiteral("swift")},
         {candidate(QStringLiteral("/usr/bin/sourcekit-lsp")), candidate(QStringLiteral("sourcekit-lsp"))},
         {QStringLiteral("Package.swift"), QStringLiteral("Package.resolved"), QStringLiteral("buildServer.json")}},
        {QStringLiteral("c"), QStringLiteral("C"), {QStringLiteral("c"), QStringLiteral("h")}, cServers, cMarkers},
        {QStringLiteral("cpp"), QStringLiteral("C++"),
         {QStringLiteral("cc"), QStringLiteral("cpp"), QStringLiteral("cxx"), QStringLiteral("c++"), QStringLiteral("hh"),
          QStringLiteral("hpp"), QStringLiteral("hxx")},
         cServers, cMarkers},
        {QStringLiteral("objective-c"), QStringLiteral("Objective-C"), {QStringLiteral("m")}, objcServers, objcMarkers},
        {QStringLiteral("objective-cpp"), QStringLiteral("Objective-C++"), {QStringLiteral("mm")}, objcServers, objcMarkers},
        {QStringLiteral("java"), QStringLiteral("Java"), {QStringLiteral("java")},
         {candidate(QStringLiteral("jdtls")), candidate(brewPrefix + QStringLiteral("/bin/jdtls"))},
         {QStringLiteral("pom.xml"), QStringLiteral("build.gradle"), QStringLiteral("build.gradle.kts"),
          QStringLiteral("settings.gradle"), QStringLiteral("settings.gradle.kts"), QStringLiteral(".project")}},
        {QStringLiteral("kotlin"), QStringLiteral("Kotlin"), {QStringLiteral("kt"), QStringLiteral("kts")},
         {candidate(QStringLiteral("kotlin-language-server")),
          candidate(brewPrefix + QStringLiteral("/bin/kotlin-language-server"))},
         {QStringLiteral("build.gradle.kts"), QStringLiteral("settings.gradle.kts"), QStringLiteral("build.gradle"),
          QStringLiteral("settings.gradle")}},
        {QStringLiteral("csharp"), QStringLiteral("C#"), {QStringLiteral("cs")},
         {candidate(QStringLiteral("csharp-ls")), candidate(QStringLiteral("OmniSharp"), {QStringLiteral("--languageserver")}),
          candidate(QStringLiteral("omnisharp"), {QStringLiteral("--languageserver")})},
         {QStringLiteral(".sln"), QStringLiteral(".csproj"), QStringLiteral("global.json")}},
        {QStringLiteral("php"), QStringLiteral("PHP"), {QStringLiteral("php"), QStringLiteral("phtml")},
         {candidate(QStringLiteral("intelephense"), {QStringLiteral("--stdio")}),
          candidate(QStringLiteral("phpactor"), {QStringLiteral("language-server")})},
         {QStringLiteral("composer.json"), QStringLiteral(".phpactor.json"), QStringLiteral("phpunit.xml")}},
        {QStringLiteral("python"), QStringLiteral("Python"), {QStringLiteral("py"), QStringLiteral("pyw")},
         {candidate(QStringLiteral("pyright-langserver"), {QStringLiteral("--stdio")}), candidate(QStringLiteral("pylsp"))},
         {QStringLiteral("pyproject.toml"), QStringLiteral("setup.py"), QStringLiteral("setup.cfg"),
          QStringLiteral("requirements.txt")}},
        {QStringLiteral("javascript"), QStringLiteral("JavaScript"),
         {QStringLiteral("js"), QStringLiteral("jsx"), QStringLiteral("mjs"), QStringLiteral("cjs")},
         {typescriptServer},
         {QStringLiteral("jsconfig.json"), QStringLiteral("package.json"), QStringLiteral("tsconfig.json")}},
        {QStringLiteral("typescript"), QStringLiteral("TypeScript"), {QStringLiteral("ts"), QStringLiteral("tsx")},
         {typescriptServer},
         {QStringLiteral("tsconfig.json"), QStringLiteral("package.json"), QStringLiteral("jsconfig.json")}},
    };
}

// The isFile() test matters because folders usually carry the execute permission too and would
// otherwise pass as programs.
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Folders are listed as well as files, since project bundles are folders. The order is whatever
// the file system gives, so callers must not read a preference into it.
QStringList entries(const QDir& folder)
{
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

} // namespace

// Candidates are tried in table order and the search stops at the first hit. For C, an executable
// "/usr/bin/clangd" therefore wins over another clangd that comes earlier in PATH. The disk is
// searched again on each call, so a server installed meanwhile is found.
std::optional<std::pair<QString, QStringList>> LSPServerConfiguration::resolve() const
{
    for (const LSPServerCandidate& candidate : candidates) {
        if (const auto path = LSPServerRegistry::executable(candidate.executable))
            return std::pair(*path, candidate.arguments);
    }
    return std::nullopt;
}

namespace LSPServerRegistry {

const QList<LSPServerConfiguration>& configurations()
{
    // Initialization of a local static is thread-safe, and the table is const afterwards, so
    // concurrent callers can share the reference.
    static const QList<LSPServerConfiguration> table = makeConfigurations();
    return table;
}

std::optional<LSPServerConfiguration> configuration(const QUrl& fileURL)
{
    const QString name = fileURL.fileName();
    // Only the part after the last dot counts: "a.test.TS" gives "ts", while "Makefile" has no dot
    // and "main." has nothing after it, so both give no configuration.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString extension = name.mid(dot + 1).toLower();
    if (extension.isEmpty())
        return std::nullopt;
    for (const LSPServerConfiguration& entry : configurations()) {
        if (entry.extensions.contains(extension))
            return entry;
    }
    return std::nullopt;
}

// The ID is compared exactly, letter case included: "cpp" matches, "CPP" does not.
std::optional<LSPServerConfiguration> configuration(const QString& languageID)
{
    for (const LSPServerConfiguration& entry : configurations()) {
        if (entry.languageID == languageID)
            return entry;
    }
    return std::nullopt;
}

QStringList searchFolders(const QString& pathVariable, const QString& homeFolder)
{
    QStringList folders;
    for (const QString& piece : pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative piece ("." or "bin") would run whatever lies in the current
        // folder under that name.
        if (piece.startsWith(QLatin1Char('/')))
            folders.append(piece);
    }
    // These follow PATH so that the user's own order wins; they still find tools when PATH is
    // short or empty.
    folders << QStringLiteral("/usr/bin") << QStringLiteral("/bin") << QStringLiteral("/usr/sbin")
            << QStringLiteral("/sbin") << brewPrefix + QStringLiteral("/bin") << QStringLiteral("/usr/local/bin");
    for (const char* suffix : {"/.local/bin", "/bin", "/.npm-global/bin", "/.volta/bin", "/.cargo/bin"})
        folders.append(homeFolder + QLatin1String(suffix));
    // The first occurrence stays, so a folder named in PATH keeps its earlier place. With PATH
    // "/opt/a:bin:/bin", the list starts "/opt/a", "/bin", "/usr/bin", "/usr/sbin".
    folders.removeDuplicates();
    return folders;
}

std::optional<QString> executable(const QString& name)
{
    // A path that fails the test ends the lookup here; its last part is not searched for in the
    // folders.
    if (name.contains(QLatin1Char('/')))
        return isExecutableFile(name) ? std::optional(name) : std::nullopt;
    for (const QString& folder : searchFolders(qEnvironmentVariable("PATH"), QDir::homePath())) {
        const QString path = folder + QLatin1Char('/') + name;
        if (isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

} // namespace LSPServerRegistry

std::optional<QUrl> packageRoot(const QUrl& fileURL)
{
    QDir folder = QFileInfo(fileURL.toLocalFile()).dir();
    while (folder.absolutePath() != QLatin1String("/")) {
        if (folder.exists(QStringLiteral("Package.swift")) || folder.exists(QStringLiteral("Package.resolved")))
            return QUrl::fromLocalFile(folder.absolutePath());
        // Bundle names vary before the suffix, so the folder has to be listed; the cheaper tests
        // for fixed names come first.
        for (const QString& entry : entries(folder)) {
            if (entry.endsWith(QLatin1String(".xcodeproj")) || entry.endsWith(QLatin1String(".xcworkspace")))
                return QUrl::fromLocalFile(folder.absolutePath());
        }
        if (!folder.cdUp())
            break;
    }
    return std::nullopt;
}

// Only the nearest root is examined. A folder with App.xcodeproj alone gives false, and adding
// buildServer.json to it gives true. Package.resolved makes a folder the root but does not count
// as a build description.
bool hasSwiftDiagnosticsContext(const QUrl& fileURL)
{
    const auto root = packageRoot(fileURL);
    if (!root)
        return true;
    const QDir folder(root->toLocalFile());
    return folder.exists(QStringLiteral("Package.swift")) || folder.exists(QStringLiteral("buildServer.json"))
           || folder.exists(QStringLiteral("compile_commands.json"));
}

bool acceptsServerDiagnostics(const QUrl& fileURL)
{
    const auto configuration = LSPServerRegistry::configuration(fileURL);
    // The order of the tests keeps the climb through the folders to Swift files; files of other or
    // unknown languages are accepted without it.
    return !configuration || configuration->languageID != QLatin1String("swift") || hasSwiftDiagnosticsContext(fileURL);
}

namespace XcodeBuildServer {

std::optional<Project> project(const QUrl& fileURL)
{
    QDir folder = QFileInfo(fileURL.toLocalFile()).dir();
    while (folder.absolutePath() != QLatin1String("/")) {
        const QStringList names = entries(folder);
        // The suffix loop is the outer one, so a workspace beats a project in the same folder
        // whatever the listing order. A nearer folder still beats a farther one: for
        // /w/sub/a.swift, /w/sub/Lib.xcodeproj is chosen over /w/App.xcworkspace.
        for (const auto& [suffix, flag] : {std::pair{".xcworkspace", "-workspace"}, std::pair{".xcodeproj", "-project"}}) {
            for (const QString& entry : names) {
                if (entry.endsWith(QLatin1String(suffix))) {
                    return Project{QUrl::fromLocalFile(folder.absolutePath()), QLatin1String(flag),
                                   QUrl::fromLocalFile(folder.absoluteFilePath(entry))};
                }
            }
        }
        if (!folder.cdUp())
            break;
    }
    return std::nullopt;
}

} // namespace XcodeBuildServer
