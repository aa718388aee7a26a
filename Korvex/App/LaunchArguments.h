#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The files, folders and links named on a command line, the program's own or one
// that a later launch handed over: the program path first, switches start with "-",
// "--compare" takes the two paths after it (when two follow) and "--ui-audit" its
// folder.
class LaunchArguments {
public:
    // The items to open, in order, as written.
    static QStringList openItems(const QStringList& arguments);

    // A "korvex:" link or any "scheme://" URL stays a URL, as the single-instance
    // hand-over keeps it; anything else is a path, taken relative to
    // `workingDirectory` when it is not absolute.
    static QUrl urlForItem(const QString& item, const QString& workingDirectory);
    static bool isAppLink(const QUrl& url);  // scheme "korvex"

private:
    enum class Role { program, switchArgument, switchValue, item };
    static QList<Role> roles(const QStringList& arguments);
};
