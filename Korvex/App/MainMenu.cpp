#include "MainMenu.h"

#include <Korvex/Appearance/Localization.h>

#include <QPointer>

namespace {

QPointer<QMenuBar>& installedMenu()
{
    static QPointer<QMenuBar> menu;
    return menu;
}

} // namespace

std::unique_ptr<QMenuBar> MainMenu::make(AppDelegate* /*delegate*/)
{
    // Filled by the main-menu work.
    auto menu = std::make_unique<QMenuBar>();
    menu->setObjectName(QStringLiteral("MainMenu"));
    return menu;
}

void MainMenu::localize(QMenuBar* menu)
{
    Localization::localize(menu);
}

void MainMenu::install(QMenuBar* menu)
{
    installedMenu() = menu;
}

QMenuBar* MainMenu::installed()
{
    return installedMenu().data();
}
