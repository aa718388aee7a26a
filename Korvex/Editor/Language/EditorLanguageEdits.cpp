// Code actions, formatting and the application of workspace edits.
#include "EditorLanguageEdits.h"

#include "EditorLanguageFeature.h"
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "LanguageCommandFeedback.h"
#include "OpenDocumentEdits.h"
#include "OutsideWriteConsent.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandContext.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/FileVersion.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Language/ProjectRename.h>
#include <Korvex/Language/WorkspaceEditApplier.h>
#include "LanguageCommandIds.h"
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/RealPath.h>
#include <Platform/UI/Alert.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

using Platform::TextRange;

EditorLanguageEdits::EditorLanguageEdits(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
}

EditorLanguageEdits::~EditorLanguageEdits()
{
    delete m_codeActionMenu.data();
    if (m_projectRenameCancel)
        m_projectRenameCancel->store(true);
}

std::shared_ptr<LanguageServerClient> EditorLanguageEdits::readyClient() const
{
    EditorLanguageFeature& language = EditorFeatures::of<EditorLanguageFeature>(m_editor);
    if (!language.isClientReady())
        return nullptr;
    // The server must see the text the request's positions refer to.
    language.sendPendingText();
    return language.lspClient();
}

// ---- workspace edits

namespace {

QString fileName(const QUrl& url)
{
    return QFileInfo(url.path()).fileName();
}

// The file's new text, or why it cannot be changed; `path` is where the file
// really lies (every link resolved), the one path read and written.
struct EditedFile {
    QByteArray bytes;
    FileVersion version;  // the file as it was read
};
std::variant<EditedFile, QString> editedFile(const QUrl& url, const QString& path, const QList<LSPTextEdit>& edits)
{
    using Answer = std::variant<EditedFile, QString>;
    const QFileInfo info(path);
    if (!url.isLocalFile() || !info.isFile())
        return Answer(std::in_place_index<1>, Localization::string(QStringLiteral("找不到檔案")));
    const std::optional<FileVersion> before = FileVersion::of(path);
    QFile file(path);
    if (!before || !file.open(QIODevice::ReadOnly))
        return Answer(std::in_place_index<1>, file.errorString());
    const QByteArray bytes = file.readAll();
    // A file another program writes while it is read is not edited half-read.
    if (FileVersion::of(path) != before || bytes.size() != before->size)
        return Answer(std::in_place_index<1>, Localization::string(QStringLiteral("讀取後已被修改")));
    const auto text = ProjectRename::decodeStrictUTF8(bytes);
    if (!text)
        return Answer(std::in_place_index<1>, Localization::string(QStringLiteral("不是 UTF-8 文字")));
    auto edited = WorkspaceEditApplier::apply(edits, *text);
    if (!edited)
        return Answer(std::in_place_index<1>, Localization::string(QStringLiteral("變更與目前的內容不符")));
    return Answer(std::in_place_index<0>, EditedFile{edited->toUtf8(), *before});
}

// Writes the edited file where it was read, unless something changed there
// since: the file (another version), or the path (a link put in its way).
std::optional<QString> writeEditedFile(const QString& path, const EditedFile& edited)
{
    if (Platform::realPath(path) != path || FileVersion::of(path) != edited.version)
        return Localization::string(QStringLiteral("讀取後已被修改"));
    const Platform::Result<void> written = Platform::writeFileAtomically(path, edited.bytes);
    if (!written)
        return written.error().description;
    return std::nullopt;
}

} // namespace

std::optional<QString> EditorLanguageEdits::Outcome::failureReason() const
{
    if (refusedFileOperations)
        return QStringLiteral("the editor does not create, rename or delete files; nothing was applied");
    if (!declined.isEmpty())
        return QStringLiteral("the user declined changes to files outside the workspace (%1); nothing was applied")
            .arg(declined.join(QStringLiteral(", ")));
    if (!failures.isEmpty())
        return QStringLiteral("%1 of %2 files changed; not changed: %3")
            .arg(applied)
            .arg(applied + failures.size())
            .arg(failures.join(QStringLiteral("; ")));
    if (applied == 0)
        return QStringLiteral("nothing was applied");
    return std::nullopt;
}

EditorLanguageEdits::Outcome EditorLanguageEdits::applyWorkspaceEdit(const LSPWorkspaceEdit& edit)
{
    // The next symbol list is built afresh, whatever happens below.
    ProjectSymbolIndex::clearCache();
    Outcome outcome;
    if (edit.hasFileOperations) {
        // Text edits meant to follow a new or renamed file would land in the wrong place.
        outcome.refusedFileOperations = true;
        outcome.failures.append(Localization::string(QStringLiteral("不支援建立、重新命名或刪除檔案，沒有套用任何變更")));
        reportOutcome(outcome);
        return outcome;
    }
    QList<QUrl> files = edit.editsByURL.keys();
    std::sort(files.begin(), files.end(), [](const QUrl& a, const QUrl& b) { return a.path() < b.path(); });
    const OutsideWriteConsent::Decision consent = OutsideWriteConsent::decide(m_editor, files);
    outcome.failures = consent.refusals;
    if (!consent.proceed) {
        outcome.declined = consent.outside;
        reportOutcome(outcome);
        return outcome;
    }
    for (const QUrl& url : std::as_const(files)) {
        if (consent.refused.contains(url))
            continue;
        const QList<LSPTextEdit>& edits = edit.editsByURL[url];
        const auto failed = [&](const QString& reason) {
            outcome.failures.append(QStringLiteral("%1: %2").arg(fileName(url), reason));
        };
        if (const auto open = OpenDocumentEdits::find(url, m_editor)) {
            // Never written under an open document: its unsaved text is the one
            // the edits must meet, and the user saves it.
            const auto resolved = WorkspaceEditApplier::resolve(edits, open->document->content());
            if (!resolved) {
                failed(Localization::string(QStringLiteral("變更與目前的內容不符")));
                continue;
            }
            std::vector<Platform::UndoableEdit::Edit> storageEdits;
            storageEdits.reserve(resolved->size());
            for (const auto& each : *resolved)
                storageEdits.push_back({each.range, each.newText});
            if (OpenDocumentEdits::apply(*open, storageEdits))
                ++outcome.applied;
            else
                failed(Localization::string(QStringLiteral("文件為唯讀")));
            continue;
        }
        const QString path = consent.realPaths.value(url, url.toLocalFile());
        const auto edited = editedFile(url, path, edits);
        if (edited.index() == 1) {
            failed(std::get<1>(edited));
            continue;
        }
        if (const auto refused = writeEditedFile(path, std::get<0>(edited))) {
            failed(*refused);
            continue;
        }
        ++outcome.applied;
    }
    reportOutcome(outcome);
    return outcome;
}

void EditorLanguageEdits::reportOutcome(const Outcome& outcome)
{
    m_editor.updateStatusBar();
    if (outcome.failures.isEmpty()) {
        // The user's own "no" to the files outside needs no further word.
        if (outcome.applied == 0 && outcome.declined.isEmpty())
            LanguageCommandFeedback::beep();
        return;
    }
    Platform::Alert alert;
    alert.messageText = outcome.applied == 0 ? Localization::string(QStringLiteral("沒有套用任何變更"))
                                             : Localization::string(QStringLiteral("有些檔案未能變更"));
    alert.informativeText = outcome.failures.join(u'\n');
    alert.addButton(Localization::string(QStringLiteral("好")));
    (void)m_editor.ask(alert);
}

// ---- code actions

void EditorLanguageEdits::menuCodeActions()
{
    EditorTextView* view = m_editor.editorTextView();
    const auto client = readyClient();
    if (!client || !client->supports(QStringLiteral("codeActionProvider")) || !view) {
        LanguageCommandFeedback::beep();
        return;
    }
    const TextRange selection = view->selectedRange();
    const TextRange lines = view->textStorage()->lineRangeForRange(selection);
    QList<LSPDiagnostic> diagnostics;
    for (const LSPDiagnostic& diagnostic : EditorFeatures::of<EditorLanguageFeature>(m_editor).allDiagnostics()) {
        // A diagnostic of no width (a missing ';' at the end of a line) counts
        // where it stands, the end of the lines included: a server offers its
        // fixes only for the diagnostics the request gives back.
        const TextRange at = diagnostic.range;
        const bool touches = at.length > 0
            ? std::min(at.end(), lines.end()) > std::max(at.location, lines.location)
            : at.location >= lines.location && at.location <= lines.end();
        if (touches)
            diagnostics.append(diagnostic);
    }
    const QPointer<EditorLanguageEdits> weak(this);
    const QPointer<EditorTextView> shownView(view);
    const qsizetype caret = selection.location;
    client->requestCodeActions(lines, diagnostics, [weak, shownView, caret](QList<LSPCodeAction> actions) {
        if (!weak)
            return;
        if (actions.isEmpty()) {
            LanguageCommandFeedback::beep();
            return;
        }
        weak->pendingCodeActions = actions;
        delete weak->m_codeActionMenu.data();
        auto* menu = new QMenu(shownView);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setToolTipsVisible(true);
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QAction* item = menu->addAction(actions[i].title);
            item->setData(QVariant::fromValue(i));
            if (actions[i].kind)
                item->setToolTip(*actions[i].kind);
            QObject::connect(item, &QAction::triggered, weak.data(), [weak, item] {
                if (weak)
                    weak->applyCodeAction(item->data());
            });
        }
        weak->m_codeActionMenu = menu;
        if (codeActionMenuShownForTesting) {
            codeActionMenuShownForTesting(*menu);
            return;
        }
        if (!shownView) {
            delete menu;
            return;
        }
        const QRectF caretRect = weak->m_editor.caretViewRect(caret);
        menu->popup(shownView->mapToGlobal(QPointF(caretRect.left(), caretRect.bottom()).toPoint()));
        // The first fix is chosen already, so one Return applies it (a menu
        // without a chosen item takes the first Return to choose one).
        if (!menu->actions().isEmpty())
            menu->setActiveAction(menu->actions().constFirst());
    });
}

void EditorLanguageEdits::applyCodeAction(const QVariant& index)
{
    bool isNumber = false;
    const qsizetype position = index.toLongLong(&isNumber);
    if (!index.isValid() || !isNumber || position < 0 || position >= pendingCodeActions.size())
        return;
    if (const auto& client = EditorFeatures::of<EditorLanguageFeature>(m_editor).lspClient())
        apply(pendingCodeActions[position], client);
}

void EditorLanguageEdits::apply(const LSPCodeAction& action, const std::shared_ptr<LanguageServerClient>& client)
{
    // An edit wins over a command that comes with it.
    if (action.edit) {
        applyWorkspaceEdit(*action.edit);
        m_editor.focusEditorIfNeeded();
        return;
    }
    if (action.command) {
        client->executeCommand(*action.command);
        return;
    }
    if (!action.data || action.raw.isEmpty()) {
        LanguageCommandFeedback::beep();
        return;
    }
    const QPointer<EditorLanguageEdits> weak(this);
    client->resolveCodeAction(action, [weak, client](std::optional<LSPCodeAction> resolved) {
        if (!weak)
            return;
        // A resolved action is never resolved again.
        if (!resolved || (!resolved->edit && !resolved->command)) {
            LanguageCommandFeedback::beep();
            return;
        }
        weak->apply(*resolved, client);
    });
}

// ---- formatting

void EditorLanguageEdits::menuFormatDocument()
{
    const auto client = readyClient();
    if (!client || !client->supports(QStringLiteral("documentFormattingProvider"))) {
        LanguageCommandFeedback::beep();
        return;
    }
    const QPointer<EditorLanguageEdits> weak(this);
    client->requestFormatting([weak](std::optional<LSPWorkspaceEdit> edit) {
        if (!weak)
            return;
        if (!edit) {
            LanguageCommandFeedback::beep();
            return;
        }
        weak->applyWorkspaceEdit(*edit);
        weak->m_editor.focusEditorIfNeeded();
    });
}

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = LanguageCommandIds::renameSymbol, .title = "重新命名符號"},
    {.id = LanguageCommandIds::codeActions, .title = "程式碼動作…"},
    {.id = LanguageCommandIds::formatDocument, .title = "格式化文件"},
};

} // namespace

void EditorLanguageEdits::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    auto add = [&registry](const char* selector, void (EditorLanguageEdits::*run)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [run](const CommandContext& context) { (EditorFeatures::of<EditorLanguageEdits>(*context.editor).*run)(); });
    };
    add(LanguageCommandIds::renameSymbol, &EditorLanguageEdits::menuRenameSymbol);
    add(LanguageCommandIds::codeActions, &EditorLanguageEdits::menuCodeActions);
    add(LanguageCommandIds::formatDocument, &EditorLanguageEdits::menuFormatDocument);
}
