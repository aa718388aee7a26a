/*
 * Sorts a command line into roles first, so that openItems() can keep just the items and
 * urlForItem() can turn each into a URL.
 */
#include "LaunchArguments.h"

#include <Platform/Foundation/SingleInstance.h>

#include <QDir>

QList<LaunchArguments::Role> LaunchArguments::roles(const QStringList& arguments)
{
    QList<Role> result(arguments.size(), Role::item);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (i == 0) {
            result[i] = Role::program;
        } else if (argument == QLatin1String("--compare") && i + 2 < arguments.size()) {
            // With "korvex --compare a b c", a and b become values and c stays an item. With
            // "korvex --compare a" the test fails, the switch falls to the last branch and a is
            // opened as an item.
            result[i] = Role::switchArgument;
            result[i + 1] = result[i + 2] = Role::switchValue;
            i += 2;
        } else if (argument == QLatin1String("--ui-audit") && i + 1 < arguments.size()) {
            result[i] = Role::switchArgument;
            result[i + 1] = Role::switchValue;
            i += 1;
        } else if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) {
            // Empty arguments count as switches, which keeps them out of the items.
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

QUrl LaunchArguments::urlForItem(const QString& item, const QString& workingDirectory)
{
    // The same test the hand-over to a running instance makes.
    if (Platform::SingleInstance::isLinkArgument(item))
        return QUrl(item);
    // "../a.txt" with working directory "/home/u/x" gives "/home/u/a.txt".
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(item)));
}

bool LaunchArguments::isAppLink(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("korvex"), Qt::CaseInsensitive) == 0;
}
