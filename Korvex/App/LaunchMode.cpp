/*
 * Turns the raw argument list into one Kind by testing for whole, case-sensitive strings anywhere
 * in the list, so "--ui-audit=dir" matches nothing. argumentsOf() can supply that list from
 * main()'s parameters, and the text functions supply what help and version print.
 */
#include "LaunchMode.h"

#include <Platform/Foundation/Bundle.h>

LaunchMode LaunchMode::fromArguments(const QStringList& arguments)
{
    // "-h" and "-v" stay file names: only the long switches answer.
    if (arguments.contains(QStringLiteral("--help")))
        return {Kind::help, {}};
    if (arguments.contains(QStringLiteral("--version")))
        return {Kind::version, {}};

    if (arguments.contains(QStringLiteral("--memory-audit")))
        return {Kind::memoryAudit, {}};

    // The folder is whatever follows the first "--ui-audit", even another switch.
    const qsizetype uiAudit = arguments.indexOf(QStringLiteral("--ui-audit"));
    if (uiAudit >= 0) {
        // "korvex --ui-audit --self-test" gives the audit with folder "--self-test", since the
        // switch is at index 1 of 3; "korvex --ui-audit" alone takes the default folder.
        const QString folder = uiAudit + 1 < arguments.size() ? arguments.at(uiAudit + 1)
                                                              : defaultUIAuditFolder();
        return {Kind::uiAudit, folder};
    }

    // Tested last, so together with "--memory-audit" it loses whatever the order typed.
    if (arguments.contains(QStringLiteral("--self-test")))
        return {Kind::selfTest, {}};

    return {Kind::run, {}};
}

QString LaunchMode::helpText()
{
    // Nothing ties this text to the parsing, so a changed switch must be edited in both places.
    // "--new-window" and "--new-tab" are listed here, yet fromArguments() answers Kind::run for
    // them.
    return QStringLiteral(
        "Usage: korvex [OPTION]... [FILE | FOLDER | korvex://URL]...\n"
        "Open files and folders in the Korvex text editor. When Korvex is already running,\n"
        "the items are handed to the running instance.\n"
        "\n"
        "Options:\n"
        "  --compare FILE1 FILE2  compare two files side by side\n"
        "  --new-window           open the items in a new window\n"
        "  --new-tab              open a new tab in the front window\n"
        "  --self-test            run the built-in self-test and exit with its verdict\n"
        "  --ui-audit [FOLDER]    write screenshots of the interface into FOLDER\n"
        "                         (default: $XDG_CACHE_HOME/Korvex/ui-audit)\n"
        "  --memory-audit         run the built-in memory audit\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n");
}

QString LaunchMode::versionText()
{
    // The macro must expand to a string literal, because it is joined to its neighbours at compile
    // time.
    return QStringLiteral("Korvex " KORVEX_VERSION "\n");
}

QString LaunchMode::defaultUIAuditFolder()
{
    // Per user, and a place nobody else can prepare for us, unlike a fixed name in
    // the shared temporary folder.
    return Platform::StandardLocations::cacheDirectory() + QStringLiteral("/ui-audit");
}

QStringList LaunchMode::argumentsOf(int argc, char** argv)
{
    // Bytes are decoded with the system's local encoding; an argc of 0 gives an empty list.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
