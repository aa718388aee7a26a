#pragma once

#include <QWebEnginePage>

#include <functional>

namespace Vellora {

// The web page of one pane: hands every navigation that wants to start to the
// pane's link routing and opens no windows of its own.
class PreviewPage : public QWebEnginePage {
    Q_OBJECT
public:
    using NavigationFilter = std::function<bool(const QUrl& url, bool isLinkActivation)>;

    PreviewPage(QWebEngineProfile* profile, QObject* parent);

    // Empty: every navigation is allowed.
    void setNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    NavigationFilter m_filter;
};

} // namespace Vellora
