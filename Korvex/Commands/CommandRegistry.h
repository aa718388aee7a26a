#pragma once

#include "CommandContext.h"
#include "CommandDescription.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// Who answers a command. The router tries them in this order and the first one
// that has a registration for the selector and is present in the context runs it:
enum class CommandReceiver {
    compareWindow,  // the compare window, while it is the key window
    delegate,       // the application delegate
    focusedWidget,  // the widget with the keyboard focus (standard editing commands)
    keyWindow,      // the key window (close, minimise, zoom, bring to front)
    editor,         // the focused editor (see CommandContext::editor)
};

// The state of a command's menu item, toolbar button or palette row.
struct CommandState {
    bool enabled = true;
    // A switch item's check mark; none: not a switch, the mark is left alone.
    std::optional<bool> checked;
};

using CommandHandler = std::function<void(const CommandContext&)>;
using CommandValidation = std::function<CommandState(const CommandContext&)>;

struct Command {
    QString selector;
    CommandReceiver receiver = CommandReceiver::editor;
    CommandHandler run;
    // None: always enabled while the receiver is present.
    CommandValidation validate;
};

// The one table of commands, by id (the selector name: "saveDocument:",
// "toggleWindowPin"; stored toolbar layouts, macros and key files name them).
// The main menu, key bindings, the toolbar, the command palette and macro playback
// all look commands up here (through CommandRouter in Korvex/App); a selector
// nobody registered shows disabled and its key does nothing.
//
// Each module names its ids as constants in a header of its own
// (`FindCommandIds::showFind`), so that a misspelt id does not compile, and in a
// `registerCommands(CommandRegistry&)` function that Korvex/App/ModuleCommands.cpp
// calls at start-up describes each command once (title, key, image, enabling rule,
// check mark, toolbar face, window scope) and registers its handlers:
//
//     registry.describe({.id = FindCommandIds::showFind, .title = "尋找…", .key = key(cmd, "f")});
//     registry.add(FindCommandIds::showFind, CommandReceiver::editor,
//                  [](const CommandContext& context) { FindBar::show(*context.editor); });
//
// The handler runs on the main thread and may assume its receiver's pointer in the
// context is set. A validation should stay cheap (it runs each time a menu opens)
// and should say enabled unless its receiver cannot run the command at all: an
// item that would do nothing now (no selection, nothing to undo) stays enabled and
// does nothing. Whether a toolbar button fits the editor's present state (a
// document, a selection, something to undo) is its description's enabling rule.
//
// One selector may be registered for several receivers (Save for the compare
// window and for the editor); registering a selector for a receiver again replaces
// the earlier registration. Widget-free; main thread only.
class CommandRegistry {
public:
    // The application's registry.
    static CommandRegistry& shared();

    // The command's facts; describing an id again replaces them.
    void describe(const CommandDescription& description);
    void describe(std::span<const CommandDescription> descriptions);
    // The facts of `id`; null when nobody described it.
    const CommandDescription* description(const QString& id) const;
    // The menu title of `id`, the untranslated source text; empty when nobody
    // described it.
    QString title(const QString& id) const;
    // Whether `id` acts on the window's top-level editor (CommandDescription::actsOnWindow).
    bool actsOnWindow(const QString& id) const;

    void add(const QString& selector, CommandReceiver receiver, CommandHandler run,
             CommandValidation validate = {});
    void remove(const QString& selector, CommandReceiver receiver);
    // Forgets every handler and every description.
    void clear();

    // The registration of `selector` for `receiver`, if any.
    const Command* find(const QString& selector, CommandReceiver receiver) const;
    // Whether anyone registered `selector`.
    bool contains(const QString& selector) const;
    // Every registered selector, sorted.
    QStringList selectors() const;

    // The registration that answers `context.selector`: the first receiver in
    // routing order with a registration and present in the context; null when none.
    const Command* route(const CommandContext& context) const;

    // Runs the routed command; false (nothing ran) when none answers or its
    // validation says disabled.
    bool perform(const CommandContext& context) const;
    // The routed command's state; disabled when none answers. A switch's mark
    // comes from its validation, else from its description (CommandDescription::checked).
    CommandState state(const CommandContext& context) const;

private:
    QHash<QString, std::vector<Command>> m_commands;
    QHash<QString, CommandDescription> m_descriptions;
};

// Whether `receiver` is present in `context`.
bool hasReceiver(const CommandContext& context, CommandReceiver receiver);
