// A replace in files that stops in the middle and waits there to be killed:
// ReplaceCrashHelper ROOT JOURNAL-BASE FILES. At the FILES-th file it prints
// "stopped" and waits for a signal; the test then kills it with SIGKILL.
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    ReplaceJournal::baseDirectoryOverride = QString::fromLocal8Bit(argv[2]);
    const qsizetype stopAfter = QByteArray(argv[3]).toLongLong();
    FindInFilesOptions options;
    options.query = QStringLiteral("needle");
    (void)FindInFilesEngine::replace(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])), options,
                                     QStringLiteral("pin"), false, {}, {}, nullptr,
                                     [stopAfter](qsizetype done, qsizetype) {
                                         if (done < stopAfter)
                                             return;
                                         std::puts("stopped");
                                         std::fflush(stdout);
                                         for (;;)
                                             ::pause();
                                     });
    return 1;  // never reached stopAfter
}
