#include "CommandRegistry.h"

#include <algorithm>

namespace {

constexpr CommandReceiver routingOrder[] = {
    CommandReceiver::compareWindow, CommandReceiver::delegate, CommandReceiver::focusedWidget,
    CommandReceiver::keyWindow,     CommandReceiver::editor,
};

} // namespace

bool hasReceiver(const CommandContext& context, CommandReceiver receiver)
{
    switch (receiver) {
    case CommandReceiver::compareWindow:
        return context.compare != nullptr;
    case CommandReceiver::delegate:
        return context.delegate != nullptr;
    case CommandReceiver::focusedWidget:
        return context.focusWidget != nullptr;
    case CommandReceiver::keyWindow:
        return context.keyWindow != nullptr;
    case CommandReceiver::editor:
        return context.editor != nullptr;
    }
    return false;
}

CommandRegistry& CommandRegistry::shared()
{
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::describe(const CommandDescription& description)
{
    m_descriptions.insert(QString::fromLatin1(description.id), description);
}

void CommandRegistry::describe(std::span<const CommandDescription> descriptions)
{
    for (const CommandDescription& description : descriptions)
        describe(description);
}

const CommandDescription* CommandRegistry::description(const QString& id) const
{
    const auto found = m_descriptions.constFind(id);
    return found == m_descriptions.constEnd() ? nullptr : &*found;
}

QString CommandRegistry::title(const QString& id) const
{
    const CommandDescription* facts = description(id);
    return facts ? QString::fromUtf8(facts->title) : QString();
}

bool CommandRegistry::actsOnWindow(const QString& id) const
{
    const CommandDescription* facts = description(id);
    return facts && facts->actsOnWindow;
}

void CommandRegistry::add(const QString& selector, CommandReceiver receiver, CommandHandler run,
                          CommandValidation validate)
{
    std::vector<Command>& commands = m_commands[selector];
    Command command{selector, receiver, std::move(run), std::move(validate)};
    const auto same = std::ranges::find(commands, receiver, &Command::receiver);
    if (same != commands.end())
        *same = std::move(command);
    else
        commands.push_back(std::move(command));
}

void CommandRegistry::remove(const QString& selector, CommandReceiver receiver)
{
    const auto found = m_commands.find(selector);
    if (found == m_commands.end())
        return;
    std::erase_if(*found, [receiver](const Command& each) { return each.receiver == receiver; });
    if (found->empty())
        m_commands.erase(found);
}

void CommandRegistry::clear()
{
    m_commands.clear();
    m_descriptions.clear();
}

const Command* CommandRegistry::find(const QString& selector, CommandReceiver receiver) const
{
    const auto found = m_commands.constFind(selector);
    if (found == m_commands.constEnd())
        return nullptr;
    const auto command = std::ranges::find(*found, receiver, &Command::receiver);
    return command == found->end() ? nullptr : &*command;
}

bool CommandRegistry::contains(const QString& selector) const
{
    return m_commands.contains(selector);
}

QStringList CommandRegistry::selectors() const
{
    QStringList names = m_commands.keys();
    names.sort();
    return names;
}

const Command* CommandRegistry::route(const CommandContext& context) const
{
    for (CommandReceiver receiver : routingOrder) {
        if (!hasReceiver(context, receiver))
            continue;
        if (const Command* command = find(context.selector, receiver))
            return command;
    }
    return nullptr;
}

CommandState CommandRegistry::state(const CommandContext& context) const
{
    const Command* command = route(context);
    CommandState state = !command         ? CommandState{.enabled = false, .checked = std::nullopt}
                       : command->validate ? command->validate(context)
                                           : CommandState{};
    // A switch shows its mark also while nobody answers it.
    if (!state.checked) {
        if (const CommandDescription* facts = description(context.selector); facts && facts->checked)
            state.checked = facts->checked(context);
    }
    return state;
}

bool CommandRegistry::perform(const CommandContext& context) const
{
    const Command* command = route(context);
    if (!command || (command->validate && !command->validate(context).enabled))
        return false;
    // A copy: the handler may register commands, which moves the table's entries.
    const CommandHandler run = command->run;
    run(context);
    return true;
}
