#include "MainMenu.h"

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

void MainMenu::localize(QMenuBar* /*menu*/)
{
    // Filled by the localization work (menu titles looked up and translated).
}

void MainMenu::install(QMenuBar* menu)
{
    installedMenu() = menu;
}

QMenuBar* MainMenu::installed()
{
    return installedMenu().data();
}
