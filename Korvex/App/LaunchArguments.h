#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The files, folders and "korvex://" links named on a command line. A later launch
// hands its whole argument list to the running instance, so both ends read it the
// same way: the program path first, switches start with "-", "--compare" takes the
// two paths after it (when two follow) and "--ui-audit" its folder.
class LaunchArguments {
public:
    // The items to open, in order, as written.
    static QStringList openItems(const QStringList& arguments);

    // The list with every path made absolute against `workingDirectory`, so that the
    // running instance, which has a working directory of its own, finds the same files.
    static QStringList forwardable(const QStringList& arguments, const QString& workingDirectory);

    // A "korvex:" or "file:" link stays a link; anything else is a path, taken
    // relative to `workingDirectory` when it is not absolute.
    static QUrl urlForItem(const QString& item, const QString& workingDirectory);
    static bool isAppLink(const QUrl& url);  // scheme "korvex"

private:
    enum class Role { program, switchArgument, switchValue, item };
    static QList<Role> roles(const QStringList& arguments);
};
