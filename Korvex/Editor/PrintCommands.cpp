// Printing the shown document and the page setup shared by every window.
#include "EditorCommandGroups.h"

#include "DocumentPrinter.h"
#include "EditorRootView.h"
#include "EditorTextView.h"
#include "EditorViewController.h"

#include <Korvex/Commands/CommandRegistry.h>
#include "EditorCommandIds.h"
#include <Platform/UI/DialogPresentation.h>

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {

using namespace KeyEquivalents;

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = EditorCommandIds::printDocument, .title = "列印…", .key = key(cmd, "p"), .toolbar = {.icon = "printer"}, .enabling = CommandEnabling::document},
    {.id = EditorCommandIds::pageSetup, .title = "頁面設定…"},
};

} // namespace

void PrintCommands::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    registry.add(QString::fromLatin1(EditorCommandIds::printDocument), CommandReceiver::editor, [](const CommandContext& context) {
        EditorTextView* view = EditorCommands::focusedTextView(context);
        if (!view)
            return;
        QPrinter& printer = DocumentPrinter::sharedPrinter();
        QPrintDialog dialog(&printer, context.editor->view()->window());
        Platform::keepInFront(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return;
        DocumentPrinter::print(view->string(), view->font(), view->tabWidth(), printer);
    });
    registry.add(QString::fromLatin1(EditorCommandIds::pageSetup), CommandReceiver::editor, [](const CommandContext& context) {
        QPageSetupDialog dialog(&DocumentPrinter::sharedPrinter(), context.editor->view()->window());
        Platform::keepInFront(&dialog);
        dialog.exec();
    });
}
