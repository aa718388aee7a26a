#include "LaunchMode.h"

LaunchMode LaunchMode::fromArguments(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--memory-audit")))
        return {Kind::memoryAudit, {}};

    // The folder is whatever follows the first "--ui-audit", even another switch.
    const qsizetype uiAudit = arguments.indexOf(QStringLiteral("--ui-audit"));
    if (uiAudit >= 0) {
        const QString folder = uiAudit + 1 < arguments.size() ? arguments.at(uiAudit + 1)
                                                              : defaultUIAuditFolder();
        return {Kind::uiAudit, folder};
    }

    if (arguments.contains(QStringLiteral("--self-test")))
        return {Kind::selfTest, {}};

    return {Kind::run, {}};
}

QString LaunchMode::defaultUIAuditFolder()
{
    return QStringLiteral("/tmp/korvex-ui");
}

QStringList LaunchMode::argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
