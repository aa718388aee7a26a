#pragma once

#include "FilePanel.h"
#include "ModalResponse.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace Platform {

// Chooses where to save. Choosing an existing file asks before replacing it.
class SavePanel : public FilePanel {
public:
    QString nameFieldStringValue;  // the proposed file name
    QString defaultSuffix;         // added to a typed name that has no suffix (no dot)

    // Application-modal. After ok, url() holds the chosen place.
    ModalResponse runModal();
    // Modal to `window` only; `completion` runs later on the main thread. Without a
    // window it runs application-modal.
    void beginSheet(QWidget* window, std::function<void(ModalResponse, const QUrl&)> completion);

    QUrl url() const { return m_url; }

    // When set, no panel is shown: the hook answers the chosen URL, or none for cancel.
    static std::function<std::optional<QUrl>(const SavePanel&)> answerHookForTesting;

private:
    QFileDialog* makeSaveDialog(QWidget* parent) const;
    static QUrl chosenUrl(QFileDialog* dialog);

    QUrl m_url;
};

} // namespace Platform
