// Rename of the symbol under the caret: the server's references, else its own
// rename, else the textual rename of the project; server edits are previewed.
#include "EditorLanguageEdits.h"

#include "EditorLanguageFeature.h"
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "LanguageCommandFeedback.h"
#include "OpenDocumentEdits.h"
#include "RenamePrompt.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Language/ProjectRename.h>
#include <Korvex/Language/RenameEdit.h>
#include <Korvex/Language/WorkspaceEditApplier.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Platform/UI/Alert.h>

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPlainTextEdit>

using Platform::TextRange;

void EditorLanguageEdits::menuRenameSymbol()
{
    if (EditorTextView* view = m_editor.editorTextView())
        renameSymbol(view->selectedRange().location);
}

void EditorLanguageEdits::renameSymbol(qsizetype offset)
{
    EditorTextView* view = m_editor.editorTextView();
    const auto client = readyClient();
    if (!client || !view) {
        LanguageCommandFeedback::beep();
        return;
    }
    const QString text = view->textStorage()->text();
    const TextRange word = WorkspaceEditApplier::wordRange(offset, text);
    const QString currentWord = text.mid(word.location, word.length);
    const QPointer<EditorLanguageEdits> weak(this);
    client->requestPrepareRename(offset, [weak, client, offset, currentWord](std::optional<LSPPrepareRename> prepared) {
        if (!weak)
            return;
        EditorViewController& editor = weak->m_editor;
        const QString initial = prepared && prepared->placeholder ? *prepared->placeholder : currentWord;
        const qsizetype position = prepared && prepared->range ? prepared->range->location : offset;
        const std::optional<QString> newName =
            RenamePrompt::ask(initial, Localization::string(QStringLiteral("重新命名符號")),
                              editor.editorTextView() ? editor.editorTextView()->window() : nullptr);
        if (!weak)
            return;
        if (!newName) {
            editor.focusEditorIfNeeded();
            return;
        }
        QString oldName = currentWord;
        if (EditorTextView* view = editor.editorTextView()) {
            const QString now = view->textStorage()->text();
            const TextRange at = WorkspaceEditApplier::wordRange(position, now);
            if (at.length > 0)
                oldName = now.mid(at.location, at.length);
        }
        const auto preview = [weak, oldName, newName](const LSPWorkspaceEdit& edit) {
            weak->previewRename(edit, oldName, *newName, [weak, edit](bool confirmed) {
                if (weak && confirmed)
                    weak->applyWorkspaceEdit(edit);
            });
        };
        const auto serverRename = [weak, client, position, oldName, newName, preview] {
            client->requestRename(position, *newName, [weak, oldName, newName, preview](std::optional<LSPWorkspaceEdit> edit) {
                if (!weak)
                    return;
                if (edit)
                    preview(*edit);
                else
                    weak->renameAcrossProject(oldName, *newName, [weak] {
                        if (weak)
                            weak->m_editor.focusEditorIfNeeded();
                    });
            });
        };
        if (!client->supports(QStringLiteral("referencesProvider"))) {
            serverRename();
            return;
        }
        client->requestReferences(position, true, [weak, oldName, newName, preview, serverRename](QList<LSPLocation> locations) {
            if (!weak)
                return;
            if (const auto edit = RenameEdit::fromReferences(locations, oldName, *newName))
                preview(*edit);
            else
                serverRename();
        });
    });
}

void EditorLanguageEdits::previewRename(const LSPWorkspaceEdit& edit, const QString& oldName, const QString& newName,
                                        const std::function<void(bool)>& completion)
{
    QHash<QUrl, QString> openTexts;
    for (const OpenDocumentEdits::OpenDocument& open : OpenDocumentEdits::all(m_editor)) {
        const QUrl url = FindInFilesEngine::standardizedFileURL(*open.document->fileURL);
        if (!openTexts.contains(url))
            openTexts.insert(url, open.document->content());
    }
    const auto preview = RenameEdit::preview(edit, oldName, newName, [&](const QUrl& url) -> std::optional<QString> {
        const QUrl standardized = FindInFilesEngine::standardizedFileURL(url);
        if (const auto open = openTexts.constFind(standardized); open != openTexts.constEnd())
            return *open;
        QFile file(standardized.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return ProjectRename::decodeStrictUTF8(file.readAll());
    });
    if (!preview) {
        m_editor.focusEditorIfNeeded();
        return;
    }
    // Read-only and selectable: the user may copy the list of changes.
    QPlainTextEdit list;
    list.setReadOnly(true);
    list.setObjectName(QStringLiteral("renamePreviewList"));
    list.setFixedSize(620, 280);
    list.setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    list.setFont(font);
    list.setPlainText(preview->text);
    Platform::Alert alert;
    alert.alertStyle = Platform::Alert::Style::informational;
    alert.messageText = Localization::string(QStringLiteral("重新命名預覽"));
    alert.informativeText = Localization::string(QStringLiteral("確認要套用以下變更嗎？"));
    alert.accessoryView = &list;
    alert.addButton(Localization::string(QStringLiteral("套用變更")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    const bool confirmed = m_editor.ask(alert) == Platform::Alert::firstButtonReturn;
    completion(confirmed);
    m_editor.focusEditorIfNeeded();
}
