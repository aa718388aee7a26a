#include "SessionSaveNotice.h"

#include <Korvex/Appearance/Localization.h>

#include <Platform/UI/Alert.h>

namespace SessionSaveNotice {

namespace {

bool told = false;

} // namespace

void tell(const QString& reason, QWidget* window)
{
    if (told)
        return;
    told = true;
    Platform::Alert alert;
    alert.alertStyle = Platform::Alert::Style::warning;
    alert.messageText = Localization::string(QStringLiteral("無法儲存工作階段"));
    alert.informativeText = Localization::format(QStringLiteral("下次啟動時將無法還原目前的視窗與分頁：%@"), {reason});
    alert.addButton(Localization::string(QStringLiteral("好")));
    if (window)
        alert.beginSheet(window, {});
    else
        alert.runModal();
}

void resetForTesting()
{
    told = false;
}

} // namespace SessionSaveNotice
