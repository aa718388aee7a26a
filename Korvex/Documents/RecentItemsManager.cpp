/*
 * Keeps the recent documents and the last workspace in the user's settings. Each change to the
 * document list reads the stored array, edits it and writes it back whole, with addresses compared
 * by their fully encoded text.
 */
#include "RecentItemsManager.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace {

Platform::UserDefaults& defaults()
{
    return Platform::UserDefaults::standard();
}

QString urlString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

RecentItemsManager& RecentItemsManager::shared()
{
    static RecentItemsManager instance;
    return instance;
}

QList<QUrl> RecentItemsManager::recentDocumentURLs() const
{
    const auto data = defaults().data(documentsKey);
    if (!data)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<QUrl> urls;
    for (const QJsonValue& value : document.array()) {
        const QUrl url(value.toString(), QUrl::StrictMode);
        // One bad entry discards the whole list, not just itself.
        if (!value.isString() || value.toString().isEmpty() || !url.isValid())
            return {};
        urls.append(url);
    }
    return urls;
}

void RecentItemsManager::setRecentDocumentURLs(const QList<QUrl>& urls)
{
    QJsonArray array;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        const QString text = urlString(url);
        // The first of two equal addresses wins, which keeps the newer place in a list ordered
        // newest first.
        if (seen.contains(text))
            continue;
        seen.insert(text);
        array.append(text);
        if (array.size() == maxItems)
            break;
    }
    defaults().setData(documentsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QUrl> RecentItemsManager::recentWorkspaceURL() const
{
    return defaults().url(workspaceKey);
}

void RecentItemsManager::setRecentWorkspaceURL(const std::optional<QUrl>& url)
{
    // An empty address is treated like none.
    if (url && !url->isEmpty())
        defaults().setUrl(workspaceKey, *url);
    else
        defaults().removeObject(workspaceKey);
}

void RecentItemsManager::add(const QUrl& url)
{
    QList<QUrl> urls = recentDocumentURLs();
    const QString text = urlString(url);
    // The old entry goes before the new one is put in front, so reopening a document moves it up.
    // With 20 others stored, the list reaches 21 and saving drops the oldest.
    urls.removeIf([&](const QUrl& existing) { return urlString(existing) == text; });
    urls.prepend(url);
    setRecentDocumentURLs(urls);
}
