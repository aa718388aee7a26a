#pragma once

#include <CompareUI/CompareFileService.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include <functional>
#include <memory>

class Document;
class QFileDialog;

// Reads and writes the compare window's files as the editor does (encoding
// detection, line endings, atomic writes) and offers the application's open
// and recent files. A save over a side's own file is checked first as every
// write of a user's file is (FileWriteCheck): another version, a link in its
// place or a missing file is refused with the CompareFileService::SaveRefusal
// the window asks about. A file that is also open in an editor is saved through
// that editor's document: the new text goes in as one undoable edit (the text
// it had is one undo away), and that document writes it; unsaved text there is
// replaced only with the user's consent. Main thread only.
class EditorCompareFileService final : public CompareFileService {
public:
    static constexpr qint64 maxFileSize = 20 * 1'048'576;  // inclusive
    static constexpr int userCancelledCode = CompareFileService::userCancelledCode;

    // How the service reaches the application's open documents.
    struct OpenDocuments {
        // The documents of the application's windows, in window and tab order.
        std::function<QList<std::shared_ptr<Document>>()> list;
        // Makes `edit` in an open document as one undoable edit, through the
        // editor that holds it; false when the document takes no edits. Unset:
        // straight into the document's storage and history.
        std::function<bool(const std::shared_ptr<Document>&, const Platform::UndoableEdit::Edit& edit)> edit;
        // Tells the editor that holds the document that it was just written.
        std::function<void(const std::shared_ptr<Document>&)> saved;
    };

    explicit EditorCompareFileService(std::function<QList<std::shared_ptr<Document>>()> openDocuments = {});
    explicit EditorCompareFileService(OpenDocuments openDocuments);

    Platform::Result<CompareFile> loadCompareFile(const QUrl& url) override;
    Platform::Result<CompareFile> saveCompareFile(const CompareFile& file, const QString& text,
                                                  CompareSaveConsent consent = {}) override;
    bool canCompare(const QUrl& url) override;
    void chooseCompareFile(QWidget* window, const std::optional<QUrl>& current,
                           std::function<void(Platform::Result<QUrl>)> completion) override;
    QList<QUrl> openCompareFiles(int limit) override;
    QList<QUrl> recentCompareFiles(int limit) override;
    QFileDialog* makeOpenPanel(const std::optional<QUrl>& current, QWidget* parent) const;

    // The editor document a file of this service was read into, none for others.
    static std::shared_ptr<Document> documentOf(const CompareFile& file);

private:
    // The open document of the file at `path` (by name, or by device and inode
    // for another name of the same file); none when no editor holds it.
    std::shared_ptr<Document> openDocumentOf(const QString& path) const;
    bool editOpenDocument(const std::shared_ptr<Document>& document, const QString& text) const;

    OpenDocuments m_openDocuments;
};
