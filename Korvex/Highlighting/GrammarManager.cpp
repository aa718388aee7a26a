/*
 * Finds a loadable grammar pack for a language and, where there is none, fetches one. language()
 * tries what is on disk and otherwise calls prepare(), which moves the work to the serial queue;
 * there it passes through preparation(), loadRemoteManifest(), decide() and downloaded(), and ends
 * in finish(), which clears the bookkeeping and posts the status. Transport callbacks hop back
 * onto the queue before they touch its state. The last error and the verified URLs are guarded by
 * m_lock instead, so reading them does not wait for the queue. Queued closures hold a weak handle
 * and do nothing once it has expired.
 */
#include "GrammarManager.h"

#include "DynamicGrammarLoader.h"
#include "GrammarCatalog.h"
#include "GrammarStore.h"

#include <Platform/Foundation/NotificationCenter.h>

#include <QFileInfo>

namespace {

constexpr qint64 throttleSeconds = 60;

using Weak = std::weak_ptr<GrammarManager*>;

} // namespace

const QString GrammarManager::statusChangedNotification = QStringLiteral("KorvexGrammarStatusChanged");

GrammarManager& GrammarManager::shared()
{
    // The manager is created once and never deleted, so the bare pointer that packSource()
    // captures stays valid until the process ends.
    static GrammarManager* manager = [] {
        auto* created = new GrammarManager(GrammarCatalog::shared(), GrammarStore::shared(),
                                           DynamicGrammarLoader::shared());
        TreeSitterHighlighter::setPackSource(created->packSource());
        return created;
    }();
    return *manager;
}

// m_self wraps a bare pointer: locking a weak handle to it shows that the manager has not let go
// of it, but does not extend the manager's life.
GrammarManager::GrammarManager(const GrammarCatalog& catalog, GrammarStore& store, DynamicGrammarLoader& loader)
    : m_catalog(catalog)
    , m_store(store)
    , m_loader(loader)
    , m_transport(std::make_unique<GrammarDownloadTransport>())
    , m_self(std::make_shared<GrammarManager*>(this))
    , m_queue(std::make_unique<Platform::Dispatch::SerialQueue>(QStringLiteral("com.korvex.grammar-manager")))
{
}

GrammarManager::~GrammarManager()
{
    // No transport callback after this, then the running block ends and the rest is dropped.
    m_transport.reset();
    m_queue.reset();
    m_self.reset();
}

// Only fail() writes this text and no success clears it, so it can belong to another language or
// to an attempt that has since been repeated with success.
QString GrammarManager::lastError() const
{
    std::lock_guard lock(m_lock);
    return m_lastError;
}

std::optional<QUrl> GrammarManager::resolvedURL(const QString& languageID) const
{
    const auto entry = m_catalog.entry(languageID);
    if (!entry)
        return std::nullopt;
    // An override directory switches the bundled packs off, so that even a bundled language is
    // then looked up in the store.
    if (!GrammarStore::overrideDirectory() && m_catalog.isBundled(languageID))
        return m_catalog.bundledPackURLs().value(languageID);
    return m_store.installedURL(*entry);
}

std::optional<GrammarState> GrammarManager::state(const QString& languageID)
{
    if (!m_catalog.entry(languageID))
        return std::nullopt;
    // A pack on disk wins over the queue's state: while an update downloads over an older pack
    // this still says installed, and only progress() shows the transfer.
    if (resolvedURL(languageID))
        return GrammarState::installed;
    GrammarState state = GrammarState::available;
    m_queue->sync([&] {
        if (m_inFlight.contains(languageID))
            state = GrammarState::downloading;
        else if (m_failed.contains(languageID))
            state = GrammarState::failed;
    });
    return state;
}

std::optional<GrammarManager::Progress> GrammarManager::progress(const QString& languageID)
{
    std::optional<Progress> progress;
    m_queue->sync([&] {
        // Both numbers are 0 from preparation() until the transport first reports, so a caller
        // must not divide by the total unchecked.
        if (m_inFlight.contains(languageID))
            progress = Progress{m_receivedBytes.value(languageID), m_totalBytes.value(languageID)};
    });
    return progress;
}

// Bundled packs are returned without hashing. For a stored pack the first success is remembered
// per language, so later calls skip reading and hashing the file until forgetVerified() drops the
// entry. A failure is not remembered, so a pack that arrives later is found by the next call.
std::optional<QUrl> GrammarManager::loadURL(const QString& languageID, const GrammarPackEntry& entry)
{
    const auto resolved = resolvedURL(languageID);
    if (!resolved)
        return std::nullopt;
    if (!GrammarStore::overrideDirectory() && m_catalog.isBundled(languageID))
        return resolved;
    {
        std::lock_guard lock(m_lock);
        if (const auto it = m_verified.constFind(languageID); it != m_verified.constEnd())
            return *it;
    }
    // Native code from the store is loaded only when its bytes hash to the
    // digest the bundled manifest vouches for.
    const auto url = m_store.loadableURL(entry, entry.sha256.value_or(QString()));
    // The lock is taken again only for the insert; holding it while a whole pack is read and
    // hashed would make lastError() and lookups of other languages wait.
    if (url) {
        std::lock_guard lock(m_lock);
        m_verified.insert(languageID, *url);
    }
    return url;
}

void GrammarManager::forgetVerified(const QString& languageID)
{
    std::lock_guard lock(m_lock);
    m_verified.remove(languageID);
}

// Null means "not now": either no pack passed loadURL() or the loader found no grammar in it. Both
// cases ask for an unforced preparation, which returns at once, so the caller has to ask again
// after a status change.
const TSLanguage* GrammarManager::language(const QString& languageID)
{
    const auto entry = m_catalog.entry(languageID);
    if (!entry)
        return nullptr;
    if (const auto url = loadURL(languageID, *entry))
        if (const TSLanguage* grammar = m_loader.language(languageID, *url, entry->symbol))
            return grammar;
    prepare(languageID, false);
    return nullptr;
}

// The closures capture this directly, so the manager must outlive every use of the source.
// isInstalled asks only whether a pack is present, while language also needs its digest to match,
// so the first can be true when the second gives null.
TreeSitterHighlighter::PackSource GrammarManager::packSource()
{
    TreeSitterHighlighter::PackSource source;
    source.lists = [this](const QString& id) { return m_catalog.entry(id).has_value(); };
    source.language = [this](const QString& id) { return language(id); };
    source.isInstalled = [this](const QString& id) { return resolvedURL(id).has_value(); };
    return source;
}

// These checks run on the caller's thread and the rest on the queue. force skips the throttle and
// the cached manifest, but neither the downloads switch nor an attempt already under way.
void GrammarManager::prepare(const QString& languageID, bool force)
{
    if (!downloadsEnabled)
        return;
    const auto entry = m_catalog.entry(languageID);
    if (!entry)
        return;
    if (!GrammarStore::overrideDirectory() && m_catalog.isBundled(languageID))
        return;
    m_queue->async([weak = Weak(m_self), languageID, force, resourceEntry = *entry] {
        if (const auto self = weak.lock())
            (*self)->preparation(languageID, force, resourceEntry);
    });
}

void GrammarManager::preparation(const QString& languageID, bool force, const GrammarPackEntry& resourceEntry)
{
    // One attempt per language at a time; finish() removes the mark, so every path from here has
    // to end there or the language stays in the downloading state.
    if (m_inFlight.contains(languageID))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The throttle counts from the start of the last attempt, whatever its result: 59 seconds
    // later a request is dropped, at 60 it goes ahead. Without it each language() call for a
    // missing pack could start another download.
    if (!force && m_lastAttempt.contains(languageID) && m_lastAttempt.value(languageID).secsTo(now) < throttleSeconds)
        return;
    m_lastAttempt.insert(languageID, now);
    m_inFlight.insert(languageID);
    m_failed.remove(languageID);
    m_receivedBytes.insert(languageID, 0);
    m_totalBytes.insert(languageID, 0);
    // Otherwise a manifest fetched once is reused by later preparations of every language.
    if (force)
        m_remoteManifest.reset();
    notify(languageID, false, false, false);
    loadRemoteManifest([weak = Weak(m_self), languageID, resourceEntry](std::optional<GrammarManifest> remote) {
        if (const auto self = weak.lock())
            (*self)->decide(languageID, resourceEntry, remote);
    });
}

// Must be called on the queue, as it reads m_remoteManifest. The completion runs either inside
// this call or in a later queue block, so decide() is on the queue both ways. An empty result is
// no failure: decide() then works from the bundled manifest.
void GrammarManager::loadRemoteManifest(std::function<void(std::optional<GrammarManifest>)> completion)
{
    if (m_remoteManifest) {
        completion(m_remoteManifest);
        return;
    }
    const auto base = m_catalog.baseURL();
    if (!base) {
        completion(std::nullopt);
        return;
    }
    const QUrl url = base->resolved(QUrl(QStringLiteral("manifest.json")));
    // An address the transport does not allow is treated like a missing manifest, without a
    // request.
    if (!m_transport->allows(url)) {
        completion(std::nullopt);
        return;
    }
    m_transport->fetch(url, [weak = Weak(m_self), completion](std::optional<QByteArray> data) {
        const auto self = weak.lock();
        if (!self)
            return;
        // Decoding happens in the callback, before the hop, so the queue is not held up by
        // parsing.
        std::optional<GrammarManifest> manifest = data ? GrammarManifest::decode(*data) : std::nullopt;
        (*self)->m_queue->async([weak, manifest, completion] {
            const auto self = weak.lock();
            if (!self)
                return;
            // Only a decoded manifest is kept; after a failed fetch the next preparation tries
            // again.
            if (manifest)
                (*self)->m_remoteManifest = manifest;
            completion(manifest);
        });
    });
}

std::optional<QUrl> GrammarManager::manifestBaseURL(const std::optional<GrammarManifest>& manifest) const
{
    if (manifest && !manifest->baseURL.isEmpty()) {
        // Resolving a relative name replaces whatever follows the last slash: against /v1/packs
        // the file a.so becomes /v1/a.so, against /v1/packs/ it becomes /v1/packs/a.so.
        QString text = manifest->baseURL;
        if (!text.endsWith(QLatin1Char('/')))
            text += QLatin1Char('/');
        const QUrl url(text, QUrl::StrictMode);
        // Text such as "packs" parses as a valid relative URL, so the scheme is checked too;
        // without one the catalog's base is used.
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
    }
    return m_catalog.baseURL();
}

void GrammarManager::decide(const QString& languageID, const GrammarPackEntry& resourceEntry,
                            const std::optional<GrammarManifest>& remote)
{
    const QString expected = resourceEntry.sha256.value_or(QString());
    // A server's entry counts only when it names the digest the bundled manifest gives.
    std::optional<GrammarManifest> effectiveManifest = remote ? remote : m_catalog.manifest();
    GrammarPackEntry entry = resourceEntry;
    // Three cases. A matching digest, compared without regard to case, takes the manifest's entry.
    // A server that lists the language with another digest is set aside entirely, so version and
    // base URL come from the bundled manifest as well. A server that does not list it still
    // supplies version and base URL for the bundled entry.
    if (effectiveManifest) {
        const auto it = effectiveManifest->languages.constFind(languageID);
        if (it != effectiveManifest->languages.constEnd() && !expected.isEmpty()
            && it->sha256.value_or(QString()).toLower() == expected.toLower())
            entry = *it;
        else if (remote && it != effectiveManifest->languages.constEnd())
            effectiveManifest = m_catalog.manifest();
    }
    // The entry's own version comes first, then the manifest's, then 1: an entry without a version
    // in a manifest of version 7 is looked for as version 7.
    const qint64 version = entry.version ? *entry.version : effectiveManifest ? effectiveManifest->version : 1;
    // The chosen entry may name another file than the bundled one, so a pack stored under either
    // name counts as installed.
    auto installed = m_store.installedURL(entry);
    if (!installed)
        installed = m_store.installedURL(resourceEntry);
    if (installed && m_store.isCurrent(entry, version)) {
        finish(languageID, true, false, false);
        return;
    }
    // Without a digest no replacement could be verified, so the pack on disk is left as it is.
    if (installed && expected.isEmpty()) {
        finish(languageID, true, false, false);
        return;
    }
    if (expected.isEmpty()) {
        fail(languageID, QStringLiteral("manifest missing sha or base URL"));
        return;
    }
    const auto base = manifestBaseURL(effectiveManifest);
    if (!base) {
        fail(languageID, QStringLiteral("manifest missing sha or base URL"));
        return;
    }
    const QUrl packURL = base->resolved(QUrl(GrammarStore::packFileName(entry)));
    auto task = m_transport->download(
        packURL,
        [weak = Weak(m_self), languageID](qint64 received, qint64 total) {
            if (const auto self = weak.lock())
                (*self)->m_queue->async([weak, languageID, received, total] {
                    if (const auto self = weak.lock()) {
                        (*self)->m_receivedBytes.insert(languageID, received);
                        (*self)->m_totalBytes.insert(languageID, total);
                    }
                });
        },
        [weak = Weak(m_self), languageID, entry, expected, version, packURL](GrammarDownloadTransport::Outcome outcome) {
            // The outcome is handled in a queue block of its own, which drops the task before the
            // result is processed, so a later cancel() finds nothing to stop.
            const auto self = weak.lock();
            if (!self)
                return;
            (*self)->m_queue->async([weak, languageID, entry, expected, version, packURL, outcome] {
                if (const auto self = weak.lock()) {
                    (*self)->m_activeTasks.remove(languageID);
                    (*self)->downloaded(languageID, entry, expected, version, packURL, outcome.data, outcome.error,
                                        outcome.cancelled);
                }
            });
        });
    // Registered on the queue before any result of the task is handled there.
    m_activeTasks.insert(languageID, task);
}

// Runs on the queue. The bytes are hashed before install(), which does not compare them with the
// expected digest itself, so this order keeps unverified data out of the store.
void GrammarManager::downloaded(const QString& languageID, const GrammarPackEntry& entry, const QString& expected,
                                qint64 version, const QUrl& packURL, std::optional<QByteArray> data,
                                std::optional<Platform::Error> error, bool cancelled)
{
    // Tested before the data, because a cancelled download may bring none and would otherwise be
    // recorded as a failure.
    if (cancelled) {
        finish(languageID, false, true, false);
        return;
    }
    if (!data) {
        fail(languageID, error ? error->description
                               : QStringLiteral("download returned no data from ") + packURL.toString());
        return;
    }
    const QString actual = GrammarStore::sha256Hex(*data);
    if (actual != expected.toLower()) {
        fail(languageID, QStringLiteral("sha mismatch expected=%1 actual=%2").arg(expected, actual));
        return;
    }
    const auto url = m_store.install(*data, entry, version);
    if (!url) {
        fail(languageID, QStringLiteral("install failed: ") + url.error().description);
        return;
    }
    // A fresh verified copy under a new name, so the loader really loads the new pack.
    forgetVerified(languageID);
    const auto loadable = loadURL(languageID, entry);
    // The reload comes before finish(), so observers told of a change find the loader already
    // switched to the new pack.
    if (loadable)
        m_loader.reload(languageID, *loadable, entry.symbol);
    finish(languageID, true, false, true);
}

void GrammarManager::fail(const QString& languageID, const QString& message)
{
    {
        std::lock_guard lock(m_lock);
        m_lastError = message;
    }
    finish(languageID, false, false, false);
}

// The clean-up is queued even when the caller is on the queue already, so it runs after the
// calling block has ended.
void GrammarManager::finish(const QString& languageID, bool installed, bool cancelled, bool changed)
{
    m_queue->async([weak = Weak(m_self), languageID, installed, cancelled, changed] {
        const auto self = weak.lock();
        if (!self)
            return;
        GrammarManager& manager = **self;
        manager.m_inFlight.remove(languageID);
        manager.m_activeTasks.remove(languageID);
        manager.m_receivedBytes.remove(languageID);
        manager.m_totalBytes.remove(languageID);
        // A cancelled language is not marked as failed; with no pack on disk it goes back to
        // available.
        if (installed || cancelled)
            manager.m_failed.remove(languageID);
        else
            manager.m_failed.insert(languageID);
        notify(languageID, installed, changed, cancelled);
    });
}

// The start of an attempt and a failure both post with all three flags false, so an observer has
// to ask state() to tell them apart. The function uses no instance data, so a post already
// scheduled needs no weak handle.
void GrammarManager::notify(const QString& languageID, bool installed, bool changed, bool cancelled)
{
    const QVariantMap userInfo{{QStringLiteral("language"), languageID},
                               {QStringLiteral("installed"), installed},
                               {QStringLiteral("changed"), changed},
                               {QStringLiteral("cancelled"), cancelled}};
    Platform::Dispatch::mainAsync([userInfo] {
        Platform::NotificationCenter::defaultCenter().post(statusChangedNotification, nullptr, userInfo);
    });
}

// A task exists only once decide() has started the download; while the manifest is still being
// fetched this does nothing. The bookkeeping is left to the task's outcome callback.
void GrammarManager::cancel(const QString& languageID)
{
    m_queue->async([weak = Weak(m_self), languageID] {
        if (const auto self = weak.lock())
            if (const auto task = (*self)->m_activeTasks.value(languageID))
                task->cancel();
    });
}

// A block queued by one of the blocks waited for, as finish() does, can land behind this one, and
// transport callbacks or main-thread posts still to come are not waited for.
void GrammarManager::drainForTesting()
{
    m_queue->sync([] {});
}
