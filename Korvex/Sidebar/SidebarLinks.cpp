#include "SidebarLinks.h"

#include <QUrl>

namespace SidebarLinks {

Link parse(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    static const std::pair<const char*, Host> hosts[] = {
        {"chooseFolder", Host::chooseFolder}, {"chooseFile", Host::chooseFile}, {"row", Host::row},
        {"mode", Host::mode}, {"outline", Host::outline}, {"diagnostic", Host::diagnostic},
    };
    // QUrl lower-cases hosts; the link's own spelling decides.
    const QString host = url.host(QUrl::FullyDecoded);
    for (const auto& [name, value] : hosts) {
        if (host.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return {value, url.path()};
    }
    return {};
}

std::optional<qsizetype> index(const QString& path, qsizetype count)
{
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path[start] == QLatin1Char('/'))
        ++start;
    while (end > start && path[end - 1] == QLatin1Char('/'))
        --end;
    bool ok = false;
    const qlonglong value = path.mid(start, end - start).toLongLong(&ok, 10);
    if (!ok || value < 0 || value >= count)
        return std::nullopt;
    return qsizetype(value);
}

QString row(qsizetype index) { return QStringLiteral("korvex://row/") + QString::number(index); }
QString outline(qsizetype index) { return QStringLiteral("korvex://outline/%1").arg(index); }
QString diagnostic(qsizetype index) { return QStringLiteral("korvex://diagnostic/%1").arg(index); }
QString mode(const QString& caseName) { return QStringLiteral("korvex://mode/") + caseName; }

} // namespace SidebarLinks
