/*
 * Joins the manifest with the packs actually found on disk. The shared catalog reads the manifest
 * resource, then looks in the pack folder for each listed file, and the later queries only read
 * those two results. A missing manifest or folder is no error: the catalog is then simply empty.
 * baseURL() alone reads outside state, at each call.
 */
#include "GrammarCatalog.h"

#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::optional<GrammarManifest> bundledManifest()
{
    const auto path = Platform::Bundle::pathForResource(QStringLiteral("grammar-manifest"), QStringLiteral("json"));
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return GrammarManifest::decode(file.readAll());
}

} // namespace

GrammarCatalog& GrammarCatalog::shared()
{
    // A function-local static: its one-time construction is thread-safe.
    static GrammarCatalog catalog(bundledManifest(), bundledPackDirectory());
    return catalog;
}

// Members are initialised in the order the class declares them, so m_manifest must stay declared
// before m_bundledPackURLs, which is computed from it.
GrammarCatalog::GrammarCatalog(std::optional<GrammarManifest> manifest, QString packDirectory)
    : m_manifest(std::move(manifest)), m_bundledPackURLs(discoverBundledPacks(m_manifest, packDirectory))
{
}

QString GrammarCatalog::bundledPackDirectory()
{
    const QString directory = Platform::Bundle::librariesDirectory() + QStringLiteral("/grammars");
    return QFileInfo::exists(directory) ? directory : QString();
}

QMap<QString, QUrl> GrammarCatalog::discoverBundledPacks(const std::optional<GrammarManifest>& manifest,
                                                             const QString& directory)
{
    QMap<QString, QUrl> urls;
    if (!manifest || directory.isEmpty())
        return urls;
    for (auto it = manifest->languages.cbegin(); it != manifest->languages.cend(); ++it) {
        // Only the last path part counts: "linux/json.so" is looked for as "json.so". An empty
        // name, "." or ".." would match a folder that exists and be listed as a pack.
        const QString name = it->file.section(QLatin1Char('/'), -1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString path = QDir(directory).filePath(name);
        if (QFileInfo::exists(path))
            urls.insert(it.key(), QUrl::fromLocalFile(path));
    }
    return urls;
}

bool GrammarCatalog::hasBundledPacks() const
{
    if (!m_manifest || m_manifest->languages.isEmpty())
        return false;
    for (auto it = m_manifest->languages.cbegin(); it != m_manifest->languages.cend(); ++it) {
        if (!m_bundledPackURLs.contains(it.key()))
            return false;
    }
    return true;
}

std::optional<GrammarPackEntry> GrammarCatalog::entry(const QString& languageID) const
{
    if (!m_manifest)
        return std::nullopt;
    const auto it = m_manifest->languages.constFind(languageID);
    if (it == m_manifest->languages.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QUrl> GrammarCatalog::baseURL() const
{
    QString text;
    // A variable that is set but empty skips the user's setting and leads to the manifest's URL.
    if (qEnvironmentVariableIsSet("KORVEX_GRAMMAR_BASE_URL"))
        text = qEnvironmentVariable("KORVEX_GRAMMAR_BASE_URL");
    else
        text = Platform::UserDefaults::standard().string(QStringLiteral("GrammarBaseURL")).value_or(QString());
    if (text.isEmpty())
        text = m_manifest ? m_manifest->baseURL : QString();
    if (text.isEmpty())
        return std::nullopt;
    // Resolving a relative name replaces whatever follows the last slash, so a base ending in
    // "/packs" would lose that folder.
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    // Strict mode rejects malformed text, where the default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}
