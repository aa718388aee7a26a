#include "ThemeFileCommands.h"

#include "ThemeFiles.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>
#include <Platform/UI/SavePanel.h>

#include <QFileInfo>

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

void showError(const QString& message, const Platform::Error& error)
{
    Platform::Alert alert = Platform::Alert::forError(error);
    if (!message.isEmpty()) {
        alert.messageText = message;
        alert.informativeText = error.description;
    }
    alert.runModal();
}

} // namespace

namespace ThemeFileCommands {

void exportThemeInForce()
{
    const EditorTheme theme = ThemeManager::shared().resolvedEditorTheme();
    Platform::SavePanel panel;
    panel.nameFieldStringValue = ThemeFiles::proposedFileName(theme);
    panel.nameFilters = {jsonFilter};
    panel.defaultSuffix = QStringLiteral("json");
    if (panel.runModal() != Platform::ModalResponse::ok || !panel.url().isLocalFile())
        return;
    if (const auto written = ThemeFiles::write(theme, panel.url().toLocalFile()); !written)
        showError(QString(), written.error());
}

bool importTheme()
{
    Platform::OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.nameFilters = {jsonFilter};
    if (panel.runModal() != Platform::ModalResponse::ok || !panel.url().isLocalFile())
        return false;
    const QString path = panel.url().toLocalFile();
    const auto theme = ThemeFiles::read(path);
    if (!theme) {
        showError(Localization::format(QStringLiteral("無法開啟「%@」"), {QFileInfo(path).fileName()}), theme.error());
        return false;
    }
    ThemeManager& themes = ThemeManager::shared();
    themes.saveCustomTheme(*theme);
    themes.setEditorTheme(*theme);
    return true;
}

} // namespace ThemeFileCommands
