#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QStringView>

class CommandRegistry;
class EditorLanguageFeature;

// Go to definition (Ctrl+click on a symbol, or the command at the caret) and
// the one way every language result shows a place: in the shown text when the
// place lies in the shown file, else by opening its file at its line. Main
// thread only.
namespace LanguageLocationCommands {

// Asks the server for the definition at `offset` and opens the first answer;
// beeps without a ready server or for no answer.
void goToDefinition(EditorLanguageFeature& language, qsizetype offset);
void menuGoToDefinition(EditorLanguageFeature& language);

// Selects the location in the shown text (scrolled into view, the editor
// focused) when it is in the shown file, else opens its file at its line.
void openLocation(EditorLanguageFeature& language, const LSPLocation& location);

// What a location in the shown file selects in `text`: its range, or for an
// empty range the word at its start; always inside `text`, since the answer may
// be older than the text.
Platform::TextRange targetRange(const LSPLocation& location, QStringView text);

void registerCommands(CommandRegistry& registry);

} // namespace LanguageLocationCommands
