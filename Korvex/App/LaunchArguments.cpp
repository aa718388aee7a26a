#include "LaunchArguments.h"

#include <QDir>

namespace {

bool isLink(const QString& argument)
{
    return argument.startsWith(QLatin1String("korvex:"), Qt::CaseInsensitive)
        || argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

} // namespace

QList<LaunchArguments::Role> LaunchArguments::roles(const QStringList& arguments)
{
    QList<Role> result(arguments.size(), Role::item);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (i == 0) {
            result[i] = Role::program;
        } else if (argument == QLatin1String("--compare") && i + 2 < arguments.size()) {
            result[i] = Role::switchArgument;
            result[i + 1] = result[i + 2] = Role::switchValue;
            i += 2;
        } else if (argument == QLatin1String("--ui-audit") && i + 1 < arguments.size()) {
            result[i] = Role::switchArgument;
            result[i + 1] = Role::switchValue;
            i += 1;
        } else if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) {
            result[i] = Role::switchArgument;
        }
    }
    return result;
}

QStringList LaunchArguments::openItems(const QStringList& arguments)
{
    const QList<Role> argumentRoles = roles(arguments);
    QStringList items;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (argumentRoles.at(i) == Role::item)
            items.append(arguments.at(i));
    }
    return items;
}

QStringList LaunchArguments::forwardable(const QStringList& arguments, const QString& workingDirectory)
{
    const QList<Role> argumentRoles = roles(arguments);
    const QDir base(workingDirectory);
    QStringList result;
    result.reserve(arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool isPath = (argumentRoles.at(i) == Role::item || argumentRoles.at(i) == Role::switchValue)
            && !argument.isEmpty();
        result.append(isPath && !isLink(argument) ? QDir::cleanPath(base.absoluteFilePath(argument)) : argument);
    }
    return result;
}

QUrl LaunchArguments::urlForItem(const QString& item, const QString& workingDirectory)
{
    if (isLink(item))
        return QUrl(item);
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(item)));
}

bool LaunchArguments::isAppLink(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("korvex"), Qt::CaseInsensitive) == 0;
}
