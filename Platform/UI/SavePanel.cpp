/*
 * Sets up a file dialog for naming a place to save and runs it application-modal or as a sheet.
 * The test hook, when set, answers before a dialog is made. runModal() keeps the chosen URL in the
 * panel, while a sheet passes it to its completion and leaves url() empty.
 */
#include "SavePanel.h"

#include "DialogPresentation.h"

#include <QFileDialog>

namespace Platform {

std::function<std::optional<QUrl>(const SavePanel&)> SavePanel::answerHookForTesting;

QFileDialog* SavePanel::makeSaveDialog(QWidget* parent) const
{
    QFileDialog* dialog = makeDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile allows a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    // With the suffix "md", a typed "notes" comes back as "notes.md".
    if (!defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(defaultSuffix);
    if (!nameFieldStringValue.isEmpty())
        dialog->selectFile(nameFieldStringValue);
    return dialog;
}

// Reads the live dialog, so call it from the `finished` closure, before the dialog is deleted.
// Gives an empty URL on cancel.
QUrl SavePanel::chosenUrl(QFileDialog* dialog)
{
    if (dialog->result() != QDialog::Accepted)
        return {};
    const QList<QUrl> urls = dialog->selectedUrls();
    return urls.isEmpty() ? QUrl() : urls.first();
}

ModalResponse SavePanel::runModal()
{
    m_url.clear();
    if (answerHookForTesting) {
        const auto answer = answerHookForTesting(*this);
        m_url = answer.value_or(QUrl());
        return answer ? ModalResponse::ok : ModalResponse::cancel;
    }
    QFileDialog* dialog = makeSaveDialog(nullptr);
    ModalResponse response = ModalResponse::cancel;
    // The closure has run by the time presentModal() returns, so `response` and m_url are settled
    // before the return below.
    presentModal(dialog, [&] {
        if (dialog->result() == QDialog::Accepted) {
            response = ModalResponse::ok;
            m_url = chosenUrl(dialog);
        }
    });
    return response;
}

void SavePanel::beginSheet(QWidget* window, std::function<void(ModalResponse, const QUrl&)> completion)
{
    m_url.clear();
    if (answerHookForTesting) {
        // The hook itself runs at once, while the panel is there; just its answer is delivered
        // later, as a sheet's would be.
        completeLater(std::move(completion), answerHookForTesting(*this));
        return;
    }
    QFileDialog* dialog = makeSaveDialog(window);
    // Holds the dialog and the completion but not the panel, which may be gone when the user
    // answers.
    presentAsSheet(dialog, window, [dialog, completion = std::move(completion)] {
        const bool accepted = dialog->result() == QDialog::Accepted;
        if (completion)
            completion(accepted ? ModalResponse::ok : ModalResponse::cancel, chosenUrl(dialog));
    });
}

} // namespace Platform
