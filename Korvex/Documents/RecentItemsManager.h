#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The recently used document files and the last workspace folder, kept in the
// user's settings between runs. Nothing is cached: every access reads the
// settings afresh. Main thread only.
class RecentItemsManager {
public:
    static RecentItemsManager& shared();

    static constexpr int maxItems = 20;
    static inline const QString documentsKey = QStringLiteral("RecentDocuments");
    static inline const QString workspaceKey = QStringLiteral("RecentWorkspace");

    // Stored as data holding a compact JSON array of absolute URL strings, newest
    // first. Anything stored that does not decode reads as an empty list.
    QList<QUrl> recentDocumentURLs() const;
    // Drops later duplicates and keeps the first maxItems.
    void setRecentDocumentURLs(const QList<QUrl>& urls);

    std::optional<QUrl> recentWorkspaceURL() const;
    void setRecentWorkspaceURL(const std::optional<QUrl>& url);  // none removes the key

    // Makes url the most recent document.
    void add(const QUrl& url);

private:
    RecentItemsManager() = default;
};
