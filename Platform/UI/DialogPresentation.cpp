#include "DialogPresentation.h"

namespace Platform {

void presentModal(QDialog* dialog, const std::function<void()>& finished)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    finished();
    delete dialog;
}

void presentAsSheet(QDialog* dialog, QWidget* window, std::function<void()> finished)
{
    if (!window) {
        presentModal(dialog, finished);
        return;
    }
    if (dialog->parentWidget() != window)
        dialog->setParent(window, dialog->windowFlags());
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, finished = std::move(finished)] {
        finished();
        dialog->deleteLater();
    });
    dialog->open();
}

} // namespace Platform
