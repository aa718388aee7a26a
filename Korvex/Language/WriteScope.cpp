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
        m_ownFile = cleanAbsolute(ownFile->toLocalFile());
}

WriteScope::Judgement WriteScope::judge(const QUrl& url) const
{
    if (!url.isLocalFile())
        return {};
    const QString named = cleanAbsolute(url.toLocalFile());
    // The document the writes come from was opened by the user, wherever it lies.
    if (m_ownFile && named == *m_ownFile)
        return {Placement::inside, named};
    const auto real = Platform::realPath(named);
    const bool namedInside = !m_folder.isEmpty()
        && (Platform::isAtOrUnder(named, m_folder) || Platform::isAtOrUnder(named, m_realFolder));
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
