#include "ThemeFileCommands.h"

#include "ThemeFiles.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>
#include <Platform/UI/SavePanel.h>

#include <QFileInfo>

#include <algorithm>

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
    const QList<EditorTheme>& customs = themes.customEditorThemes();
    if (std::any_of(customs.begin(), customs.end(), [&](const EditorTheme& kept) { return kept.name == theme->name; })) {
        Platform::Alert alert;
        alert.messageText = Localization::format(QStringLiteral("已有名為「%@」的自訂主題"), {theme->name});
        alert.informativeText = Localization::string(QStringLiteral("匯入的主題會取代它。"));
        alert.addButton(Localization::string(QStringLiteral("取代")));
        alert.addButton(Localization::string(QStringLiteral("取消")), true);
        if (alert.runModal() != Platform::Alert::firstButtonReturn)
            return false;
    }
    themes.saveCustomTheme(*theme);
    themes.setEditorTheme(*theme);
    return true;
}

} // namespace ThemeFileCommands
