#include "EditorCompareErrorPresenter.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/DialogPresentation.h>

#include <QMessageBox>

void EditorCompareErrorPresenter::presentCompareError(const Platform::Error& error, QWidget* window)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, Localization::string(QStringLiteral("無法比對檔案")),
                                  Localization::string(QStringLiteral("無法比對檔案")), QMessageBox::NoButton, window);
    alert->setInformativeText(error.description);
    alert->addButton(Localization::string(QStringLiteral("好")), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    Platform::keepInFront(alert, window);
    if (window) {
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    } else {
        alert->exec();
    }
}
