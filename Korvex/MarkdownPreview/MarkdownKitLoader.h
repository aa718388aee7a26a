#pragma once

#include "MarkdownKitAPI.h"

#include <Platform/Foundation/Result.h>

#include <QString>
#include <QStringList>

#include <optional>

// The application's run-time binding of the preview library.
namespace MarkdownKitLoader {

// The bound entry points, or none when no candidate library opened with all
// twelve, or when the web engine inside it cannot start in this process
// (WebEngineReadiness::refusal() says why): nothing of the library runs then. Computed once
// per process at the first call (thread-safe) and never retried; the library is
// never unloaded.
const std::optional<MarkdownKitAPI>& api();

// Where the library is looked for: lib/korvex of the bundle (beside the
// program's folder, or below $KORVEX_PREFIX).
QStringList candidatePaths();

// The binding itself: the first candidate that exists, opens (now-binding, local
// symbols) and resolves all twelve names in order. A candidate that fails stays
// open; a library is never closed.
std::optional<MarkdownKitAPI> bind(const QStringList& candidates);

// The error of every preview operation that needs the library when it is absent.
Platform::Error notLoadedError();

} // namespace MarkdownKitLoader
