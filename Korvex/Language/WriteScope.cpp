#include "WriteScope.h"

#include <Platform/Foundation/RealPath.h>

#include <QDir>
#include <QFileInfo>

namespace {

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

WriteScope::WriteScope(const QString& folder, const std::optional<QUrl>& ownFile)
{
    if (!folder.isEmpty()) {
        m_folder = cleanAbsolute(folder);
        m_realFolder = Platform::realPath(m_folder).value_or(m_folder);
    }
    if (ownFile && ownFile->isLocalFile())
        m_ownFile = entryLocation(QDir::current().absoluteFilePath(ownFile->toLocalFile()));
}

std::optional<QString> WriteScope::entryLocation(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return Platform::realPath(path);
    const auto folder = Platform::realPath(info.path());
    if (!folder)
        return std::nullopt;
    return folder->endsWith(u'/') ? *folder + name : *folder + u'/' + name;
}

WriteScope::Judgement WriteScope::judge(const QUrl& url) const
{
    if (!url.isLocalFile())
        return {};
    // The path exactly as the write would open it: the system follows a link
    // before it steps back over the "..", so removing "a/.." as text first
    // would judge one file and write another.
    const QString named = QDir::current().absoluteFilePath(url.toLocalFile());
    const auto real = Platform::realPath(named);
    // The document the writes come from was opened by the user, wherever it
    // lies: named by its own path (its edits go into the document).
    if (m_ownFile && entryLocation(named) == m_ownFile)
        return {Placement::inside, real.value_or(named)};
    const QString asText = QDir::cleanPath(named);
    const bool namedInside = !m_folder.isEmpty()
        && (Platform::isAtOrUnder(asText, m_folder) || Platform::isAtOrUnder(asText, m_realFolder));
    if (!real) {
        // A link that leads nowhere may be made to lead anywhere: never written.
        // Anything else unresolved is missing, which the caller finds out.
        if (QFileInfo(named).isSymLink())
            return {Placement::linkedOutside, named};
        return {namedInside ? Placement::inside : Placement::outside, named};
    }
    if (!m_realFolder.isEmpty() && Platform::isAtOrUnder(*real, m_realFolder))
        return {Placement::inside, *real};
    return {namedInside ? Placement::linkedOutside : Placement::outside, *real};
}
