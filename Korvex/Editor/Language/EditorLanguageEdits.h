#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CommandRegistry;
class Document;
class EditorViewController;
class LanguageServerClient;
class QMenu;

// The language commands of one editor that change text, maybe in many files:
// rename (server references, the server's rename, else a textual rename of the
// project), code actions and formatting, and the one path by which their
// edits reach documents and files.
//
// An edit for a file that is open anywhere (the shown document, a background
// tab, another pane or window), by whatever name reaches it (a link, a hard
// link, a path through a linked folder), changes that document in memory as one
// undo step of its own history; the file on disk is never written under an open
// document. Only files that no window has open are written, atomically and as
// UTF-8, at the place the system resolves their name to (links first, then
// ".."), the place that was judged, and only while it still holds what was read. Edits and renames stay inside the window's folder: files outside it
// change only with the user's consent, and never through a link that leads out
// (OutsideWriteConsent). A file that could not be changed is named to the user.
// Replies of the server hold this object weakly. Main thread only; a child of
// its editor.
class EditorLanguageEdits : public QObject {
    Q_OBJECT
public:
    explicit EditorLanguageEdits(EditorViewController& editor);
    ~EditorLanguageEdits() override;

    // ---- workspace edits
    struct Outcome {
        qsizetype applied = 0;       // files (documents or disk files) changed
        QStringList failures;        // "name: reason" of each file left unchanged
        QStringList declined;        // files outside the folder the user chose to keep; nothing was applied
        bool refusedFileOperations = false;  // the edit would create, rename or delete files; nothing was applied
        // What a server is told of an edit not applied whole: none when every
        // file changed.
        std::optional<QString> failureReason() const;
    };
    // Applies every file's edits it can; beeps when nothing changed, names the
    // files that could not be changed, refreshes the status bar.
    Outcome applyWorkspaceEdit(const LSPWorkspaceEdit& edit);

    // ---- rename
    void menuRenameSymbol();
    void renameSymbol(qsizetype offset);
    // Shows the preview of `edit`; `completion` gets true when the user chose to
    // apply. Neither shown nor called when no line of the edit can be placed.
    void previewRename(const LSPWorkspaceEdit& edit, const QString& oldName, const QString& newName,
                       const std::function<void(bool)>& completion);
    // The textual rename of the shown file's project, without a server. The
    // walk and the reading run off the interface thread; open documents change
    // in memory, other files on disk. `finished`, when given, runs at the end.
    void renameAcrossProject(const QString& oldName, const QString& newName, std::function<void()> finished = {});

    // ---- code actions and formatting
    void menuCodeActions();
    // A choice of the code-action menu: the index of the action.
    void applyCodeAction(const QVariant& index);
    void apply(const LSPCodeAction& action, const std::shared_ptr<LanguageServerClient>& client);
    void menuFormatDocument();
    // The actions of the latest non-empty answer, in the server's order.
    QList<LSPCodeAction> pendingCodeActions;

    // Instead of popping the code-action menu up, hands it to the test.
    static inline std::function<void(QMenu& menu)> codeActionMenuShownForTesting;

    static void registerCommands(CommandRegistry& registry);

private:
    bool applyToOpenDocument(const std::shared_ptr<Document>& document, EditorViewController& owner,
                             const QList<LSPTextEdit>& edits);
    void reportOutcome(const Outcome& outcome);
    std::shared_ptr<LanguageServerClient> readyClient() const;

    EditorViewController& m_editor;
    QPointer<QMenu> m_codeActionMenu;
    // Set while a project rename runs; raised when this editor goes away.
    std::shared_ptr<std::atomic_bool> m_projectRenameCancel;
};
