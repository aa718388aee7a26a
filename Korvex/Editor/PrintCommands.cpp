// Printing the shown document and the page setup shared by every window.
#include "EditorCommandGroups.h"

#include "DocumentPrinter.h"
#include "EditorRootView.h"
#include "EditorTextView.h"
#include "EditorViewController.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Platform/UI/DialogPresentation.h>

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

void PrintCommands::registerCommands(CommandRegistry& registry)
{
    registry.add(QStringLiteral("printDocument:"), CommandReceiver::editor, [](const CommandContext& context) {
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
    registry.add(QStringLiteral("pageSetup:"), CommandReceiver::editor, [](const CommandContext& context) {
        QPageSetupDialog dialog(&DocumentPrinter::sharedPrinter(), context.editor->view()->window());
        Platform::keepInFront(&dialog);
        dialog.exec();
    });
}
