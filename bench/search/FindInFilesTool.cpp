// korvex-find-in-files [-i] [-e] [-g] [--hidden] QUERY FOLDER
// Runs one find-in-files search the way the find-in-files window does and prints
// its totals: -i caseless, -e regular expression, -g honour ".gitignore".
#include <Korvex/Search/FindInFilesEngine.h>
#include <Platform/Foundation/MemoryArenas.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    QCoreApplication app(argc, argv);
    FindInFilesOptions options;
    options.caseSensitive = true;
    QStringList positional;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument == QStringLiteral("-i"))
            options.caseSensitive = false;
        else if (argument == QStringLiteral("-e"))
            options.regex = true;
        else if (argument == QStringLiteral("-g"))
            options.useGitIgnore = true;
        else if (argument == QStringLiteral("--hidden"))
            options.hiddenFiles = true;
        else
            positional.append(argument);
    }
    QTextStream out(stdout);
    if (positional.size() != 2) {
        out << "usage: korvex-find-in-files [-i] [-e] [-g] [--hidden] QUERY FOLDER\n";
        return 2;
    }
    options.query = positional[0];
    QElapsedTimer timer;
    timer.start();
    const FindInFilesOutcome outcome = FindInFilesEngine::search(QUrl::fromLocalFile(positional[1]), options, {});
    const qint64 elapsed = timer.elapsed();
    out << "files=" << outcome.filesScanned << " groups=" << outcome.groups.size()
        << " matches=" << outcome.matchCount() << " truncated=" << (outcome.truncated ? 1 : 0)
        << " ms=" << elapsed << '\n';
    if (outcome.error) {
        out << outcome.error.value() << '\n';
        return 1;
    }
    return 0;
}
