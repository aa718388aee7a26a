#pragma once

#include "GrammarDownloadTransport.h"
#include "GrammarManifest.h"
#include "TreeSitterHighlighter.h"

#include <Platform/Foundation/Dispatch.h>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class DynamicGrammarLoader;
class GrammarCatalog;
class GrammarStore;
struct TSLanguage;

enum class GrammarState { installed, downloading, failed, available };

// Decides, for each language the bundled grammar manifest lists, where its
// pack comes from (the application's pack folder, else the grammar store),
// what state it is in, and fetches a missing or outdated pack: remote
// manifest, download, digest check, installation, reload.
//
// Downloads are off unless downloadsEnabled is set; nothing in the
// application sets it. The expected digest of a pack is always the one of the
// bundled manifest: a server's manifest is used only for entries that carry
// that same digest, and a language the bundled manifest does not vouch for
// with a digest is never fetched nor loaded from the store. A stored pack is
// hashed before its first load in each run (GrammarStore::loadableURL).
//
// All state lives on one serial queue ("com.korvex.grammar-manager");
// state() and progress() wait on it and must not be called from it. Status
// changes are posted as "KorvexGrammarStatusChanged" on the main thread with
// "language", "installed", "changed" and "cancelled".
class GrammarManager {
public:
    static GrammarManager& shared();
    GrammarManager(const GrammarCatalog& catalog, GrammarStore& store, DynamicGrammarLoader& loader);
    ~GrammarManager();
    GrammarManager(const GrammarManager&) = delete;
    GrammarManager& operator=(const GrammarManager&) = delete;

    static const QString statusChangedNotification;

    std::optional<GrammarState> state(const QString& languageID);
    struct Progress {
        qint64 received = 0;
        qint64 total = 0;
    };
    std::optional<Progress> progress(const QString& languageID);
    std::optional<QUrl> resolvedURL(const QString& languageID) const;
    // Any thread. A language without a usable pack gives null and asks for
    // preparation (which does nothing while downloads are off).
    const TSLanguage* language(const QString& languageID);
    void prepare(const QString& languageID, bool force);
    void cancel(const QString& languageID);

    std::atomic<bool> downloadsEnabled = false;
    // The text of the latest failure; read on any thread.
    QString lastError() const;

    // Serves the tree-sitter layer's manifest-listed languages through this manager.
    TreeSitterHighlighter::PackSource packSource();

    GrammarDownloadTransport& transportForTesting() { return *m_transport; }
    // Waits until the queue has run what was scheduled before the call.
    void drainForTesting();

private:
    void preparation(const QString& languageID, bool force, const GrammarPackEntry& resourceEntry);
    void decide(const QString& languageID, const GrammarPackEntry& resourceEntry,
                const std::optional<GrammarManifest>& remote);
    void downloaded(const QString& languageID, const GrammarPackEntry& entry, const QString& expected, qint64 version,
                    const QUrl& packURL, std::optional<QByteArray> data, std::optional<Platform::Error> error,
                    bool cancelled);
    void loadRemoteManifest(std::function<void(std::optional<GrammarManifest>)> completion);
    std::optional<QUrl> manifestBaseURL(const std::optional<GrammarManifest>& manifest) const;
    void fail(const QString& languageID, const QString& message);
    void finish(const QString& languageID, bool installed, bool cancelled, bool changed);
    static void notify(const QString& languageID, bool installed, bool changed, bool cancelled);
    // The pack to load: the bundled one, else the verified copy of the stored one.
    std::optional<QUrl> loadURL(const QString& languageID, const GrammarPackEntry& entry);
    void forgetVerified(const QString& languageID);

    const GrammarCatalog& m_catalog;
    GrammarStore& m_store;
    DynamicGrammarLoader& m_loader;
    std::unique_ptr<GrammarDownloadTransport> m_transport;
    std::shared_ptr<GrammarManager*> m_self; // closures hold it weakly

    // Queue-only state.
    QSet<QString> m_inFlight;
    QSet<QString> m_failed;
    QHash<QString, QDateTime> m_lastAttempt;
    std::optional<GrammarManifest> m_remoteManifest;
    QHash<QString, std::shared_ptr<GrammarDownloadTransport::Task>> m_activeTasks;
    QHash<QString, qint64> m_receivedBytes;
    QHash<QString, qint64> m_totalBytes;

    mutable std::mutex m_lock; // the last error and the verified copies, read from any thread
    QString m_lastError;
    QHash<QString, QUrl> m_verified;

    std::unique_ptr<Platform::Dispatch::SerialQueue> m_queue;
};
