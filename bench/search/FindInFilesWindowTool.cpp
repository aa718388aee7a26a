// korvex-find-in-files-window [-i] [-e] [-g] [--runs N] [--settings FILE] QUERY FOLDER
// Times searches through the find-in-files window as a user starts them: from
// the search button to the first result row in the list, and to the last row
// shown with the summary. Meanwhile it measures the longest time the interface
// thread was busy without returning to its event loop (a stall), the press of the
// button itself included. One line per run: files, matches, first_ms, last_ms,
// stall_ms. -i caseless, -e regular expression, -g honour ".gitignore". Runs
// offscreen: QT_QPA_PLATFORM=offscreen. The settings are a new user's (a fresh
// file), or those kept in FILE by earlier runs (a returning user's); the window's
// texts are read from the build tree's resources as the editor reads its own.
#include <Korvex/FindInFiles/FindInFilesController.h>
#include <Korvex/FindInFiles/FindInFilesOutlineView.h>
#include <Platform/Foundation/MemoryArenas.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

struct Run {
    qint64 files = 0;
    qsizetype matches = 0;
    bool truncated = false;
    double firstRow = -1;
    double lastRow = 0;
    double stall = 0;
};

Run timeOneSearch(FindInFilesController& window)
{
    Run run;
    QElapsedTimer clock;
    const auto now = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    const QMetaObject::Connection inserted = QObject::connect(
        window.resultsModel(), &QAbstractItemModel::rowsInserted, &window, [&](const QModelIndex& parent) {
            if (run.firstRow < 0 && !parent.isValid()) {
                window.outlineView()->viewport()->repaint();
                run.firstRow = now();
            }
        });
    // A zero timer runs whenever the event loop is free: the gaps between its
    // calls are the times the interface thread was held.
    QTimer beat;
    beat.setInterval(0);
    double lastBeat = 0;
    QEventLoop loop;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double t = now();
        run.stall = std::max(run.stall, t - lastBeat);
        lastBeat = t;
        if (!window.isSearching()) {
            window.repaint();
            run.lastRow = now();
            loop.quit();
        }
    });
    // The first beat's gap covers searchPressed() too: the user waits for it.
    clock.start();
    window.searchPressed();
    beat.start();
    loop.exec();
    QObject::disconnect(inserted);
    if (const auto& outcome = window.lastOutcome()) {
        run.files = outcome->filesScanned;
        run.matches = outcome->matchCount();
        run.truncated = outcome->truncated;
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    QApplication app(argc, argv);
    // The tool lies in bench/tools of the build tree, whose share/ the window's
    // translations are staged in.
    if (qEnvironmentVariableIsEmpty("KORVEX_PREFIX"))
        qputenv("KORVEX_PREFIX", QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")));
    bool caseless = false, regex = false, gitignore = false;
    int runs = 1;
    QString settingsFile;
    QStringList positional;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("-i"))
            caseless = true;
        else if (argument == QStringLiteral("-e"))
            regex = true;
        else if (argument == QStringLiteral("-g"))
            gitignore = true;
        else if (argument == QStringLiteral("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (argument == QStringLiteral("--settings") && i + 1 < arguments.size())
            settingsFile = arguments[++i];
        else
            positional.append(argument);
    }
    QTextStream out(stdout);
    if (positional.size() != 2) {
        out << "usage: korvex-find-in-files-window [-i] [-e] [-g] [--runs N] [--settings FILE] QUERY FOLDER\n";
        return 2;
    }
    std::optional<QTemporaryDir> freshSettings;
    if (settingsFile.isEmpty())
        settingsFile = freshSettings.emplace().filePath(QStringLiteral("settings.json"));
    Platform::UserDefaults::setStandardFileOverride(settingsFile);
    FindInFilesController window(FindInFilesController::Mode::find, false, nullptr);
    window.resize(920, 650);
    window.show(nullptr);
    // A user sees the window before pressing its button: its first paint is part
    // of the start, not of the first search.
    QDeadlineTimer exposed(5000);
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !exposed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.repaint();
    window.findField()->setText(positional[0]);
    window.folderField()->setText(positional[1]);
    window.caseCheckbox()->setChecked(!caseless);
    window.regexCheckbox()->setChecked(regex);
    window.gitignoreCheckbox()->setChecked(gitignore);
    for (int i = 0; i < runs; ++i) {
        const Run run = timeOneSearch(window);
        out << "files=" << run.files << " matches=" << run.matches << " truncated=" << (run.truncated ? 1 : 0)
            << " first_ms=" << QString::number(run.firstRow, 'f', 1) << " last_ms=" << QString::number(run.lastRow, 'f', 1)
            << " stall_ms=" << QString::number(run.stall, 'f', 1) << Qt::endl;
    }
    return 0;
}
