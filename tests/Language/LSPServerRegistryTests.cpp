/*
 * Checks how a file is matched to a language server and how that server's program and project
 * folder are found. Lookups by extension and id use fixed tables, while executables and project
 * roots are searched on the real file system, in temporary folders the tests fill. The executable
 * test also changes PATH and the current folder, which belong to the whole process and are put
 * back at its end.
 */
#include <Korvex/Language/LSPServerRegistry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives "none" for a file without a configuration, so one comparison covers both outcomes.
QString idFor(const char* path)
{
    const auto configuration = LSPServerRegistry::configuration(QUrl::fromLocalFile(QString::fromUtf8(path)));
    return configuration ? configuration->languageID : QStringLiteral("none");
}

// Creates the parent folders first, as opening a file does not. It returns void because a fatal
// assertion can be used in no other kind of function.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(LSPServerRegistry, ConfigurationsByExtensionAndId)
{
    EXPECT_EQ(LSPServerRegistry::configurations().size(), 12);
    // Extensions are compared without regard to case, but ids are not: "PHP" below finds nothing.
    EXPECT_EQ(idFor("/x/Example.H"), QStringLiteral("c"));
    EXPECT_EQ(idFor("/x/Makefile"), QStringLiteral("none"));
    EXPECT_EQ(idFor("/x/build.kts"), QStringLiteral("kotlin"));
    EXPECT_EQ(idFor("/x/a.mm"), QStringLiteral("objective-cpp"));
    EXPECT_EQ(idFor("/x/a.hpp"), QStringLiteral("cpp"));
    EXPECT_EQ(idFor("/x/a.tsx"), QStringLiteral("typescript"));
    EXPECT_FALSE(LSPServerRegistry::configuration(QStringLiteral("PHP")));
    EXPECT_EQ(LSPServerRegistry::configuration(QStringLiteral("php"))->candidates[0].executable, QStringLiteral("intelephense"));
    EXPECT_EQ(LSPServerRegistry::configuration(QStringLiteral("csharp"))->candidates[0].executable, QStringLiteral("csharp-ls"));

    QSet<QString> seen;
    for (const auto& entry : LSPServerRegistry::configurations()) {
        // std::exchange adds the extension and returns the set as it was before, so contains()
        // reports a true repeat. An extension listed twice would leave a file's server to the
        // order of the list.
        for (const QString& extension : entry.extensions)
            EXPECT_FALSE(std::exchange(seen, seen + QSet<QString>{extension}).contains(extension)) << qPrintable(extension);
    }
}

TEST(LSPServerRegistry, SearchFoldersSkipRelativeAndRepeatedPieces)
{
    // The empty piece between the colons stands for the current folder on Unix, so it is skipped
    // like "." and "bin". Folders under the home folder follow those of PATH.
    const QStringList folders = LSPServerRegistry::searchFolders(
        QStringLiteral("/usr/bin::.:bin:/opt/tools/:/usr/bin"), QStringLiteral("/home/u"));
    EXPECT_EQ(folders.first(), QStringLiteral("/usr/bin"));
    EXPECT_EQ(folders.count(QStringLiteral("/usr/bin")), 1);
    EXPECT_FALSE(folders.contains(QStringLiteral(".")));
    EXPECT_FALSE(folders.contains(QStringLiteral("bin")));
    EXPECT_TRUE(folders.contains(QStringLiteral("/opt/tools/")));
    EXPECT_EQ(folders.last(), QStringLiteral("/home/u/.cargo/bin"));
    EXPECT_TRUE(folders.contains(QStringLiteral("/home/u/bin")));
}

TEST(LSPServerRegistry, ExecutableLookup)
{
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("mytool"));
    touch(tool);
    // A newly created file is not executable, and the lookup should find a program.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(LSPServerRegistry::executable(tool), tool) << "a path is taken as given";
    EXPECT_FALSE(LSPServerRegistry::executable(folder.filePath(QStringLiteral("missing"))));

    // The checks up to the restoring lines do not end the test when they fail, so later tests get
    // their PATH and current folder back.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()));
    EXPECT_EQ(LSPServerRegistry::executable(QStringLiteral("mytool")), tool);
    // A program planted in the current folder is never found through "." in PATH.
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(folder.path());
    qputenv("PATH", ".");
    EXPECT_FALSE(LSPServerRegistry::executable(QStringLiteral("mytool")));
    QDir::setCurrent(savedCurrent);
    qputenv("PATH", savedPath);
}

TEST(LSPServerRegistry, ProjectRoots)
{
    // The source files named below are never created: the answers come from the folders around
    // them and their markers, a Package.swift file or an Xcode project folder.
    QTemporaryDir folder;
    const QString root = folder.path();
    QDir().mkpath(root + QStringLiteral("/Standalone"));
    QDir().mkpath(root + QStringLiteral("/Project/App.xcodeproj"));
    touch(root + QStringLiteral("/Package/Package.swift"));
    QDir().mkpath(root + QStringLiteral("/Package/Sources/Deep"));
    QDir().mkpath(root + QStringLiteral("/Both/Demo.xcodeproj"));
    QDir().mkpath(root + QStringLiteral("/Both/Demo.xcworkspace"));
    const auto url = [&](const char* path) { return QUrl::fromLocalFile(root + QLatin1String(path)); };

    EXPECT_EQ(packageRoot(url("/Project/File.swift")), url("/Project"));
    // The search climbs from Deep through Sources to the folder that holds Package.swift.
    EXPECT_EQ(packageRoot(url("/Package/Sources/Deep/File.swift")), url("/Package"));
    // A file with no project around it has enough context, and so has one in a package. A bare
    // Xcode project does not.
    EXPECT_TRUE(hasSwiftDiagnosticsContext(url("/Standalone/File.swift")));
    EXPECT_FALSE(hasSwiftDiagnosticsContext(url("/Project/File.swift")));
    EXPECT_TRUE(hasSwiftDiagnosticsContext(url("/Package/File.swift")));
    // Only a Swift file of a bare project has its server's diagnostics held back.
    EXPECT_FALSE(acceptsServerDiagnostics(url("/Project/File.swift")));
    EXPECT_TRUE(acceptsServerDiagnostics(url("/Project/File.java")));
    EXPECT_TRUE(acceptsServerDiagnostics(url("/Package/File.swift")));

    const auto both = XcodeBuildServer::project(url("/Both/File.swift"));
    ASSERT_TRUE(both);
    // With a workspace and a project side by side, the workspace wins.
    EXPECT_EQ(both->flag, QStringLiteral("-workspace"));
    const auto project = XcodeBuildServer::project(url("/Project/File.swift"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->flag, QStringLiteral("-project"));
    EXPECT_EQ(project->path, url("/Project/App.xcodeproj"));
    EXPECT_FALSE(XcodeBuildServer::project(url("/Standalone/File.swift")));
}
