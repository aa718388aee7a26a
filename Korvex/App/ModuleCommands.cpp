#include "ModuleCommands.h"

#include "CommandPaletteCommands.h"
#include "CompareCommands.h"
#include "DelegateCommands.h"
#include "StandardCommands.h"

#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownDocument.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Sidebar/SidebarCommands.h>
#include <Korvex/Editor/Language/EditorLanguageEdits.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/Language/LanguageHoverCommands.h>
#include <Korvex/Editor/Language/LanguageLocationCommands.h>
#include <Korvex/Editor/Language/LanguageSymbolCommands.h>
#include <Korvex/Toolbar/ToolbarCommands.h>

void ModuleCommands::registerAll(CommandRegistry& registry)
{
    StandardCommands::registerCommands(registry);
    DelegateCommands::registerCommands(registry);
    CompareCommands::registerCommands(registry);
    EditorCommands::registerCommands(registry);
    EditorFindFeature::registerCommands(registry);
    EditorMarkdownDocument::registerCommands(registry);
    EditorMarkdownMode::registerCommands(registry);
    SidebarCommands::registerCommands(registry);
    EditorLanguageFeature::registerCommands(registry);
    EditorLanguageEdits::registerCommands(registry);
    LanguageHoverCommands::registerCommands(registry);
    LanguageLocationCommands::registerCommands(registry);
    LanguageSymbolCommands::registerCommands(registry);
    ToolbarCommands::registerCommands(registry);
    CommandPaletteCommands::registerCommands(registry);
}
