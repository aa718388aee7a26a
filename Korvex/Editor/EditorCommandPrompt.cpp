#include "EditorCommandGroups.h"

#include "EditorTextView.h"
#include "EditorViewController.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>

#include <Platform/UI/Alert.h>

#include <QLineEdit>

#include <memory>

EditorTextView* EditorCommands::focusedTextView(const CommandContext& context)
{
    return context.editor ? context.editor->editorTextView() : nullptr;
}

void EditorCommands::addForTextView(CommandRegistry& registry, const char* selector,
                                    std::function<void(EditorTextView&)> run)
{
    registry.add(QString::fromLatin1(selector), CommandReceiver::editor, [run = std::move(run)](const CommandContext& context) {
        if (EditorTextView* view = focusedTextView(context))
            run(*view);
    });
}

std::optional<QString> EditorCommands::ask(const Prompt& prompt)
{
    Platform::Alert alert;
    alert.messageText = Localization::string(prompt.message);
    alert.informativeText = Localization::string(prompt.informative);
    alert.addButton(Localization::string(prompt.confirm));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    const std::unique_ptr<QLineEdit> field = std::make_unique<QLineEdit>(prompt.initialText);
    field->setFixedSize(prompt.fieldWidth, 24);
    if (!prompt.placeholder.isEmpty())
        field->setPlaceholderText(Localization::string(prompt.placeholder));
    alert.accessoryView = field.get();
    alert.initialFirstResponder = field.get();
    if (alert.runModal() != Platform::Alert::firstButtonReturn)
        return std::nullopt;
    return field->text();
}
