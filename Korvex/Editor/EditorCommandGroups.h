#pragma once

#include <Korvex/Commands/CommandContext.h>

#include <QString>

#include <functional>

#include <optional>

class CommandRegistry;
class EditorTextView;

// The editor's command groups, each registered from a file of its own and all
// through EditorCommands::registerCommands.
namespace LineBlockCommands {
void registerCommands(CommandRegistry& registry);
}
namespace DelimitedCommands {
void registerCommands(CommandRegistry& registry);
}
namespace DocumentTextCommands {
void registerCommands(CommandRegistry& registry);
}
namespace ViewCommands {
void registerCommands(CommandRegistry& registry);
}
namespace TabWindowCommands {
void registerCommands(CommandRegistry& registry);
}
namespace BookmarkCommands {
void registerCommands(CommandRegistry& registry);
}
namespace PrintCommands {
void registerCommands(CommandRegistry& registry);
}

namespace EditorCommands {

// A switch's check mark (CommandDescription::checked) read from the editor the command
// reaches; none without one.
template <auto read>
std::optional<bool> editorMark(const CommandContext& context)
{
    return context.editor ? std::optional<bool>(read(*context.editor)) : std::nullopt;
}

// The text view of the pane that has the focus (the window's own when none
// has); none while the editor shows no text view.
EditorTextView* focusedTextView(const CommandContext& context);
// Registers a command that runs on focusedTextView(), and does nothing without one.
void addForTextView(CommandRegistry& registry, const char* selector, std::function<void(EditorTextView&)> run);

// A one-line prompt of an editing command: an application-modal alert whose
// text field has the focus, the confirming button first and "取消" second.
// Texts are source strings, localised here. None when cancelled.
struct Prompt {
    QString message;
    QString informative;
    QString confirm;
    QString initialText;
    int fieldWidth = 240;
    QString placeholder;
};
std::optional<QString> ask(const Prompt& prompt);

} // namespace EditorCommands
