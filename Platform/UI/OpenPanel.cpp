/*
 * Sets up a file dialog for choosing existing items and runs it either application-modal or as a
 * sheet. Both ways build the same dialog and ask the test hook before creating one. Only
 * runModal() stores the choice in the panel; a sheet hands it to its completion, and urls() stays
 * empty.
 */
#include "OpenPanel.h"

#include "DialogPresentation.h"

#include <QFileDialog>

namespace Platform {

std::function<std::optional<QList<QUrl>>(const OpenPanel&)> OpenPanel::answerHookForTesting;

QFileDialog* OpenPanel::makeOpenDialog(QWidget* parent) const
{
    QFileDialog* dialog = makeDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Multiple selection is not consulted here, since Directory mode picks a single folder.
    if (canChooseDirectories && !canChooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog->setFileMode(allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    return dialog;
}

ModalResponse OpenPanel::runModal()
{
    // Cleared first, so that a cancelled run does not leave an earlier choice in urls().
    m_urls.clear();
    if (answerHookForTesting) {
        const auto answer = answerHookForTesting(*this);
        m_urls = answer.value_or(QList<QUrl>());
        return answer ? ModalResponse::ok : ModalResponse::cancel;
    }
    QFileDialog* dialog = makeOpenDialog(nullptr);
    ModalResponse response = ModalResponse::cancel;
    // Capturing locals by reference works because presentModal() returns only after this closure
    // has run. The dialog is deleted after that, so its result must be read in here.
    presentModal(dialog, [&] {
        if (dialog->result() == QDialog::Accepted) {
            response = ModalResponse::ok;
            m_urls = dialog->selectedUrls();
        }
    });
    return response;
}

void OpenPanel::beginSheet(QWidget* window,
                           std::function<void(ModalResponse, const QList<QUrl>&)> completion)
{
    m_urls.clear();
    if (answerHookForTesting) {
        completeLater(std::move(completion), answerHookForTesting(*this));
        return;
    }
    QFileDialog* dialog = makeOpenDialog(window);
    // Runs after beginSheet() has returned, so it captures by value and leaves out the panel,
    // which need not outlive the sheet.
    presentAsSheet(dialog, window, [dialog, completion = std::move(completion)] {
        const bool accepted = dialog->result() == QDialog::Accepted;
        if (completion)
            completion(accepted ? ModalResponse::ok : ModalResponse::cancel,
                       accepted ? dialog->selectedUrls() : QList<QUrl>());
    });
}

} // namespace Platform
