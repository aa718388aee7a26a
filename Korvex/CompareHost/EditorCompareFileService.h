#pragma once

#include <CompareUI/CompareFileService.h>

#include <functional>
#include <memory>

class Document;
class QFileDialog;

// Reads and writes the compare window's files as the editor does (encoding
// detection, line endings, atomic writes) and offers the application's open
// and recent files. Main thread only.
class EditorCompareFileService final : public CompareFileService {
public:
    static constexpr qint64 maxFileSize = 20 * 1'048'576;  // inclusive
    static constexpr int userCancelledCode = CompareFileService::userCancelledCode;

    // `openDocuments` lists the documents of the application's windows, in window
    // and tab order.
    explicit EditorCompareFileService(std::function<QList<std::shared_ptr<Document>>()> openDocuments = {});

    Platform::Result<CompareFile> loadCompareFile(const QUrl& url) override;
    Platform::Result<CompareFile> saveCompareFile(const CompareFile& file, const QString& text) override;
    bool canCompare(const QUrl& url) override;
    void chooseCompareFile(QWidget* window, const std::optional<QUrl>& current,
                           std::function<void(Platform::Result<QUrl>)> completion) override;
    QList<QUrl> openCompareFiles(int limit) override;
    QList<QUrl> recentCompareFiles(int limit) override;
    QFileDialog* makeOpenPanel(const std::optional<QUrl>& current, QWidget* parent) const;

    // The editor document a file of this service was read into, none for others.
    static std::shared_ptr<Document> documentOf(const CompareFile& file);

private:
    std::function<QList<std::shared_ptr<Document>>()> m_openDocuments;
};
