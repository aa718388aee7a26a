#pragma once

#include <QUrl>

namespace Vellora {

// What the pane does with a navigation that wants to start.
enum class LinkDecision {
    allow,          // let the web view follow it
    jumpInPage,     // a fragment of the page itself: scroll to the anchor, do not navigate
    openExternally, // http, https, mailto: the user's default application
    reportOpen,     // file and korvex links: handed to the host's open callback
    cancel,         // everything else is dropped
};

// The rules, in order: navigations that are no link activation and links without
// a URL are allowed; a link to the page's own address plus a fragment is an
// in-page jump, done by the pane itself so the view never leaves the page; http,
// https and mailto open outside (also with a fragment); file and korvex links go
// to the host; the rest is cancelled. pageURL is the page's address: its base URL,
// or the web view's own address for a page without one.
LinkDecision decideLink(const QUrl& url, bool isLinkActivation, const QUrl& pageURL);

} // namespace Vellora
