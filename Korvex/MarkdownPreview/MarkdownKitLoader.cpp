/*
 * Opens the preview library at run time and fills a table of its entry points. api() does the work
 * once per process: it asks the web engine check first, then bind() tries the candidate paths and
 * bindLibrary() looks up the names. Callers get a complete table or none, so one check of the
 * optional covers every function in it.
 */
#include "MarkdownKitLoader.h"

#include "WebEngineReadiness.h"

#include <Platform/Foundation/Bundle.h>

#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace MarkdownKitLoader {

namespace {

template <typename Function>
bool resolve(void* handle, const char* name, Function& slot)
{
    slot = reinterpret_cast<Function>(dlsym(handle, name));
    return slot != nullptr;
}

std::optional<MarkdownKitAPI> bindLibrary(void* handle)
{
    MarkdownKitAPI api;
    // The chain stops at the first missing name and leaves the later slots null, so a partly
    // filled table is thrown away.
    const bool complete = resolve(handle, "MarkdownPreviewCreate", api.create)
        && resolve(handle, "MarkdownPreviewView", api.view) && resolve(handle, "MarkdownPreviewUpdate", api.update)
        && resolve(handle, "MarkdownPreviewSetEditable", api.setEditable)
        && resolve(handle, "MarkdownPreviewApplyCommand", api.applyCommand)
        && resolve(handle, "MarkdownPreviewScrollToRatio", api.scrollToRatio)
        && resolve(handle, "MarkdownPreviewInvalidate", api.invalidate)
        && resolve(handle, "MarkdownPreviewRelease", api.release)
        && resolve(handle, "MarkdownPreviewEvaluate", api.evaluate)
        && resolve(handle, "MarkdownPreviewCreatePDF", api.createPDF)
        && resolve(handle, "MarkdownPreviewTakeSnapshot", api.takeSnapshot)
        && resolve(handle, "MarkdownPreviewPrint", api.print);
    if (!complete)
        return std::nullopt;
    return api;
}

} // namespace

QStringList candidatePaths()
{
    return {Platform::Bundle::librariesDirectory() + QStringLiteral("/libVellora.so")};
}

std::optional<MarkdownKitAPI> bind(const QStringList& candidates)
{
    for (const QString& path : candidates) {
        // A missing file is passed over silently; one that exists but does not open is logged.
        if (!QFileInfo::exists(path))
            continue;
        // RTLD_NOW makes undefined functions fail here instead of at a later call; RTLD_LOCAL
        // keeps the library's symbols out of lookups by libraries loaded afterwards.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qWarning("preview library %s: %s", qPrintable(path), dlerror());
            continue;
        }
        if (auto api = bindLibrary(handle))
            return api;
        qWarning("preview library %s lacks one of its entry points", qPrintable(path));
    }
    return std::nullopt;
}

const std::optional<MarkdownKitAPI>& api()
{
    static std::optional<MarkdownKitAPI> bound;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!WebEngineReadiness::refusal())
            bound = bind(candidatePaths());
    });
    return bound;
}

Platform::Error notLoadedError()
{
    return Platform::Error::make(QStringLiteral("MarkdownPreview"), 2, QStringLiteral("Preview kit not loaded"));
}

} // namespace MarkdownKitLoader
