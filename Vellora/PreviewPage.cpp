#include "PreviewPage.h"

namespace Vellora {

PreviewPage::PreviewPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

bool PreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames inside the page navigate on their own; only the page's links are routed.
    if (!m_filter || !isMainFrame)
        return true;
    return m_filter(url, type == NavigationTypeLinkClicked);
}

} // namespace Vellora
