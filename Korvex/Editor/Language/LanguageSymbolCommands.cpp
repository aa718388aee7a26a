#include "LanguageSymbolCommands.h"

#include "EditorLanguageFeature.h"
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "LanguageCommandFeedback.h"
#include "LanguageDecorations.h"
#include "LanguageLocationCommands.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Language/LanguageServerClient.h>
#include "LanguageCommandIds.h"

#include <Platform/Foundation/Dispatch.h>

#include <QFileInfo>
#include <QPointer>

namespace LanguageSymbolCommands {

namespace {

const QString symbolsTitle = QStringLiteral("工作區符號");
const QString incomingTitle = QStringLiteral("傳入呼叫");
const QString outgoingTitle = QStringLiteral("傳出呼叫");

QString joinedDetail(std::initializer_list<std::optional<QString>> parts)
{
    QStringList present;
    for (const std::optional<QString>& part : parts) {
        if (part && !part->isEmpty())
            present.append(*part);
    }
    return present.join(QStringLiteral(" · "));
}

OpenLocation opener(EditorLanguageFeature& language)
{
    return [weak = QPointer<EditorLanguageFeature>(&language)](const LSPLocation& location) {
        if (weak)
            LanguageLocationCommands::openLocation(*weak, location);
    };
}

OpenFile fileOpener(EditorLanguageFeature& language)
{
    return [weak = QPointer<EditorLanguageFeature>(&language)](const QString& path, int line) {
        if (weak)
            weak->editor().host().openFile(path, line);
    };
}

QRectF caretRect(EditorLanguageFeature& language, const EditorTextView& view)
{
    return language.editor().caretViewRect(view.selectedRange().location);
}

} // namespace

QList<LanguageListEntry> workspaceSymbolEntries(const QList<LSPWorkspaceSymbol>& symbols, const OpenLocation& open)
{
    QList<LanguageListEntry> entries;
    for (const LSPWorkspaceSymbol& symbol : symbols) {
        if (!symbol.location)
            continue;
        entries.append({symbol.name, joinedDetail({symbol.containerName, LanguageDecorations::symbolKindName(symbol.kind)}),
                        [open, location = *symbol.location] { open(location); }});
    }
    return entries;
}

QList<LanguageListEntry> projectSymbolEntries(const std::vector<ProjectSymbolIndex::Symbol>& symbols, const OpenFile& open)
{
    QList<LanguageListEntry> entries;
    const std::size_t count = std::min<std::size_t>(symbols.size(), std::size_t(listLimit));
    entries.reserve(qsizetype(count));
    for (std::size_t index = 0; index < count; ++index) {
        const ProjectSymbolIndex::Symbol& symbol = symbols[index];
        const QString path = symbol.url.toLocalFile();
        const int line = symbol.line;
        entries.append({symbol.name,
                        symbol.kind + QStringLiteral(" · ") + QFileInfo(path).fileName() + u':' + QString::number(line),
                        [open, path, line] {
                            if (open)
                                open(path, line);
                        }});
    }
    return entries;
}

QList<LanguageListEntry> callEntries(const QList<LSPCallHierarchyItem>& calls, const OpenLocation& open)
{
    QList<LanguageListEntry> entries;
    for (const LSPCallHierarchyItem& call : calls) {
        const QString file = call.location.url.isEmpty() ? QString() : QFileInfo(call.location.url.path()).fileName();
        entries.append({call.name, joinedDetail({call.detail, file}), [open, location = call.location] { open(location); }});
    }
    return entries;
}

void menuWorkspaceSymbols(EditorLanguageFeature& language)
{
    EditorTextView* view = language.editor().editorTextView();
    if (!view)
        return;
    const QRectF rect = caretRect(language, *view);
    const quint64 ticket = language.takeListTicket();
    if (!language.isClientReady() || !language.lspClient()->supports(QStringLiteral("workspaceSymbolProvider"))) {
        showProjectSymbols(language, rect, ticket);
        return;
    }
    language.sendPendingText();
    QPointer<EditorLanguageFeature> weak(&language);
    language.lspClient()->requestWorkspaceSymbols(QString(), [weak, rect, ticket](QList<LSPWorkspaceSymbol> symbols) {
        if (!weak || !weak->isNewestListTicket(ticket))
            return;
        showBuiltList(*weak, rect, ticket, [symbols = std::move(symbols), open = opener(*weak)] {
            return workspaceSymbolEntries(symbols, open);
        }, [rect, ticket](EditorLanguageFeature& language) { showProjectSymbols(language, rect, ticket); });
    });
}

void showProjectSymbols(EditorLanguageFeature& language, const QRectF& rect, quint64 ticket)
{
    const std::shared_ptr<Document>& document = language.editor().document();
    if (!language.editor().editorTextView() || !document || !document->fileURL || !document->fileURL->isLocalFile()) {
        LanguageCommandFeedback::beep();
        return;
    }
    // Walking a project reads thousands of files: never on the interface thread.
    showBuiltList(language, rect, ticket, [root = ProjectSymbolIndex::root(*document->fileURL), open = fileOpener(language)] {
        return projectSymbolEntries(ProjectSymbolIndex::symbols(root, indexLimit), open);
    }, [](EditorLanguageFeature&) { LanguageCommandFeedback::beep(); });
}

void showBuiltList(EditorLanguageFeature& language, const QRectF& rect, quint64 ticket,
                   std::function<QList<LanguageListEntry>()> build, std::function<void(EditorLanguageFeature&)> whenEmpty)
{
    QPointer<EditorLanguageFeature> weak(&language);
    Platform::Dispatch::globalAsync([weak, rect, ticket, build = std::move(build), whenEmpty = std::move(whenEmpty)] {
        QList<LanguageListEntry> entries = build();
        Platform::Dispatch::mainAsync([weak, rect, ticket, entries = std::move(entries), whenEmpty]() mutable {
            if (!weak || !weak->isNewestListTicket(ticket))
                return;
            if (entries.isEmpty())
                whenEmpty(*weak);
            else
                weak->showLanguageList(symbolsTitle, std::move(entries), rect);
        });
    });
}

void showCallList(EditorLanguageFeature& language, const QString& title, const QList<LSPCallHierarchyItem>& calls,
                  const QRectF& rect)
{
    if (calls.isEmpty()) {
        LanguageCommandFeedback::beep();
        return;
    }
    language.showLanguageList(title, callEntries(calls, opener(language)), rect);
}

void menuCallHierarchy(EditorLanguageFeature& language)
{
    EditorTextView* view = language.editor().editorTextView();
    if (!view || !language.isClientReady() || !language.lspClient()->supports(QStringLiteral("callHierarchyProvider"))) {
        LanguageCommandFeedback::beep();
        return;
    }
    const QRectF rect = caretRect(language, *view);
    language.sendPendingText();
    QPointer<EditorLanguageFeature> weak(&language);
    const std::weak_ptr<LanguageServerClient> weakClient = language.lspClient();
    language.lspClient()->requestPrepareCallHierarchy(view->selectedRange().location, [weak, weakClient, rect](QList<LSPCallHierarchyItem> items) {
        if (!weak || items.isEmpty()) {
            LanguageCommandFeedback::beep();
            return;
        }
        const LSPCallHierarchyItem item = items.first();
        auto listCalls = [weak, weakClient, item, rect](bool incoming) {
            const auto client = weakClient.lock();
            if (!weak || !client || client->isStopped()) {
                LanguageCommandFeedback::beep();
                return;
            }
            auto show = [weak, rect, incoming](QList<LSPCallHierarchyItem> calls) {
                if (weak)
                    showCallList(*weak, incoming ? incomingTitle : outgoingTitle, calls, rect);
            };
            if (incoming)
                client->requestIncomingCalls(item, show);
            else
                client->requestOutgoingCalls(item, show);
        };
        weak->showLanguageList(QStringLiteral("呼叫階層"),
                               {{Localization::string(incomingTitle), QString(), [listCalls] { listCalls(true); }},
                                {Localization::string(outgoingTitle), QString(), [listCalls] { listCalls(false); }}},
                               rect);
    });
}

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = LanguageCommandIds::workspaceSymbols, .title = "工作區符號…"},
    {.id = LanguageCommandIds::callHierarchy, .title = "呼叫階層…"},
};

} // namespace

void registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    auto add = [&registry](const char* selector, void (*run)(EditorLanguageFeature&)) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [run](const CommandContext& context) { run(EditorFeatures::of<EditorLanguageFeature>(*context.editor)); });
    };
    add(LanguageCommandIds::workspaceSymbols, &menuWorkspaceSymbols);
    add(LanguageCommandIds::callHierarchy, &menuCallHierarchy);
}

} // namespace LanguageSymbolCommands
