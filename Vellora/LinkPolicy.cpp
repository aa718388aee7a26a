#include "LinkPolicy.h"

namespace Vellora {

LinkDecision decideLink(const QUrl& url, bool isLinkActivation, const QUrl& pageURL)
{
    if (!isLinkActivation || url.isEmpty())
        return LinkDecision::allow;
    // Table of contents and footnote links of a page with a file base URL resolve
    // to that file plus a fragment; they must stay in the page, not open the file.
    if (url.hasFragment() && !pageURL.isEmpty()
        && url.adjusted(QUrl::RemoveFragment) == pageURL.adjusted(QUrl::RemoveFragment))
        return LinkDecision::jumpInPage;
    const bool isFile = url.isLocalFile() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return LinkDecision::openExternally;
    if (isFile || scheme == QLatin1String("korvex"))
        return LinkDecision::reportOpen;
    return LinkDecision::cancel;
}

} // namespace Vellora
