#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QPointF>
#include <QStringView>

#include <optional>

class CommandRegistry;
class EditorLanguageFeature;
class EditorTextView;

// The pop-ups that ask the language server about one place of the text: the
// hover (Alt held over a symbol, or the command at the caret), completions
// (typing "." or the command) and signature help. Commands beep when there is
// no ready server, it lacks the feature or it answers nothing; automatic
// requests stay silent, and an automatic hover that finds nothing hides the
// hover left from before. Answers that arrive after the editor went away or the
// text changed under an automatic request are dropped. Main thread only.
namespace LanguageHoverCommands {

// Asks for the hover at `offset` and shows it beside `point` (in `view`'s
// coordinates; the main text view when none) or, without a point, beside the
// caret rectangle at the offset.
void requestHover(EditorLanguageFeature& language, qsizetype offset, std::optional<QPointF> point, bool automatic,
                  EditorTextView* view = nullptr);
void menuShowHover(EditorLanguageFeature& language);

// Asks for completions at the caret and lists them below it; the chosen one
// replaces completionRange through the text view's own, undoable input.
void requestCompletions(EditorLanguageFeature& language, bool automatic);
void menuShowCompletions(EditorLanguageFeature& language);
void insertCompletion(EditorLanguageFeature& language, const LSPCompletionItem& item);
// The item's edit range when it lies inside `text`, else the word at the caret
// (empty at the caret when there is none).
Platform::TextRange completionRange(const LSPCompletionItem& item, QStringView text, qsizetype caret);

// Shows the signature of the call at the caret in the hover panel.
void menuSignatureHelp(EditorLanguageFeature& language);

void registerCommands(CommandRegistry& registry);

} // namespace LanguageHoverCommands
