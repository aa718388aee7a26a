#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. The verification switches are looked
// for in a fixed order and the first one present wins; without any of them the
// editor runs. Unknown switches never matter here.
struct LaunchMode {
    enum class Kind { memoryAudit, uiAudit, selfTest, run };

    Kind kind = Kind::run;
    // The UI audit's output folder exactly as given (possibly relative); empty otherwise.
    QString outputFolder;

    // `arguments` is the whole list, the program path included.
    static LaunchMode fromArguments(const QStringList& arguments);
    // The command line before the application object exists.
    static QStringList argumentsOf(int argc, char** argv);
    // Where the UI audit writes when "--ui-audit" is the last argument.
    static QString defaultUIAuditFolder();

    bool isRunner() const { return kind != Kind::run; }
    bool operator==(const LaunchMode&) const = default;
};
