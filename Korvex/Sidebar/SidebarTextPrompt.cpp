#include "SidebarTextPrompt.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/Alert.h>

#include <QLineEdit>

std::optional<QString> SidebarTextPrompt::run() const
{
    QLineEdit field;
    field.setFixedSize(fieldWidth, 24);
    field.setPlaceholderText(placeholder);
    field.setText(initial);
    Platform::Alert alert;
    alert.alertStyle = Platform::Alert::Style::informational;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.accessoryView = &field;
    alert.initialFirstResponder = &field;
    alert.addButton(confirmTitle);
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    if (alert.runModal() != Platform::Alert::firstButtonReturn)
        return std::nullopt;
    return field.text();
}
