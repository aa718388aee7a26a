#pragma once

#include "GrammarManifest.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// The read-only view of the grammar packs the application knows: the bundled
// manifest ("grammar-manifest.json" among the resources) and which of its packs
// lie in the pack folder (<libraries>/grammars). Both are read once, on first
// use, and kept for the process; every query is safe from any thread.
class GrammarCatalog {
public:
    static GrammarCatalog& shared();

    // A catalog over a given manifest and pack folder (the shared one reads the
    // bundle's).
    GrammarCatalog(std::optional<GrammarManifest> manifest, QString packDirectory);

    const std::optional<GrammarManifest>& manifest() const { return m_manifest; }
    // Language identifier → pack file found in the pack folder, looked for under
    // the bare file name of its entry, whatever folders the entry names.
    const QMap<QString, QUrl>& bundledPackURLs() const { return m_bundledPackURLs; }
    // Every listed language has its pack in the folder (false for no manifest or
    // an empty list).
    bool hasBundledPacks() const;
    bool isBundled(const QString& languageID) const { return m_bundledPackURLs.contains(languageID); }
    std::optional<GrammarPackEntry> entry(const QString& languageID) const;

    // Base URL of pack downloads: $KORVEX_GRAMMAR_BASE_URL when set (even
    // empty), else the "GrammarBaseURL" setting; when that text is empty, the
    // manifest's own "baseURL". Ends in "/"; none when empty or unparsable.
    std::optional<QUrl> baseURL() const;

    static QString bundledPackDirectory();

private:
    static QMap<QString, QUrl> discoverBundledPacks(const std::optional<GrammarManifest>& manifest,
                                                        const QString& directory);

    std::optional<GrammarManifest> m_manifest;
    QMap<QString, QUrl> m_bundledPackURLs;
};
