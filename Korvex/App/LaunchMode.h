#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. "--help" and "--version" answer on
// standard output before anything else starts; then the verification switches are
// looked for in a fixed order and the first one present wins; without any of them
// the editor runs. Unknown switches never matter here.
struct LaunchMode {
    enum class Kind { help, version, memoryAudit, uiAudit, selfTest, run };

    Kind kind = Kind::run;
    // The UI audit's output folder exactly as given (possibly relative); empty otherwise.
    QString outputFolder;

    // `arguments` is the whole list, the program path included.
    static LaunchMode fromArguments(const QStringList& arguments);
    // The command line before the application object exists.
    static QStringList argumentsOf(int argc, char** argv);
    // Where the UI audit writes when "--ui-audit" is the last argument.
    static QString defaultUIAuditFolder();

    // What "--help" and "--version" print, each ending in a line feed.
    static QString helpText();
    static QString versionText();

    // Help and version answer without a window or a display.
    bool answersOnStandardOutput() const { return kind == Kind::help || kind == Kind::version; }
    bool isRunner() const { return kind == Kind::memoryAudit || kind == Kind::uiAudit || kind == Kind::selfTest; }
    bool operator==(const LaunchMode&) const = default;
};
