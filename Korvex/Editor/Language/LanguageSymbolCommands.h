#pragma once

#include "LanguageListPanelController.h"

#include <Korvex/Highlighting/ProjectSymbolIndex.h>
#include <Korvex/Language/LSPTypes.h>

#include <QRectF>

#include <functional>
#include <vector>

class CommandRegistry;
class EditorLanguageFeature;

// The symbol lists of an editor, shown in the result list below the caret:
// every symbol of the project (from the server when it offers them, else from
// the project-wide index, which needs no server) and the incoming or outgoing
// calls of the symbol at the caret. Choosing a row opens its place. The index is
// read, the server's answer decoded and the rows built off the interface thread;
// the list takes its rows in batches. Main thread only otherwise.
namespace LanguageSymbolCommands {

// Files the index reads for one list, and rows a list holds.
inline constexpr int indexLimit = 5000;
inline constexpr qsizetype listLimit = 400;

void menuWorkspaceSymbols(EditorLanguageFeature& language);
// Lists the index's symbols of the shown file's project near `rect` unless a
// newer list than `ticket` was asked for meanwhile; beeps without a file or for
// no symbols.
void showProjectSymbols(EditorLanguageFeature& language, const QRectF& rect, quint64 ticket);
// Runs `build` on the pool and shows its rows as the symbol list near `rect`
// (or runs `whenEmpty` for none), unless a newer list than `ticket` was asked
// for meanwhile: a stale query shows nothing.
void showBuiltList(EditorLanguageFeature& language, const QRectF& rect, quint64 ticket,
                   std::function<QList<LanguageListEntry>()> build, std::function<void(EditorLanguageFeature&)> whenEmpty);
void menuCallHierarchy(EditorLanguageFeature& language);
// Lists calls under `title` (a source string); beeps for none.
void showCallList(EditorLanguageFeature& language, const QString& title, const QList<LSPCallHierarchyItem>& calls,
                  const QRectF& rect);

using OpenLocation = std::function<void(const LSPLocation&)>;
using OpenFile = std::function<void(const QString& path, int line)>;
// Rows of the server's symbols that have a location, in order: the name, and
// the container and kind name joined by " · ".
QList<LanguageListEntry> workspaceSymbolEntries(const QList<LSPWorkspaceSymbol>& symbols, const OpenLocation& open);
// Rows of the first listLimit index symbols: the name, and "kind · file:line";
// choosing one opens its file at its 1-based line through `open`.
QList<LanguageListEntry> projectSymbolEntries(const std::vector<ProjectSymbolIndex::Symbol>& symbols, const OpenFile& open);
// Rows of calls: the name, and the detail and file name joined by " · ".
QList<LanguageListEntry> callEntries(const QList<LSPCallHierarchyItem>& calls, const OpenLocation& open);

void registerCommands(CommandRegistry& registry);

} // namespace LanguageSymbolCommands
