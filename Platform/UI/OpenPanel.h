#pragma once

#include "FilePanel.h"
#include "ModalResponse.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Platform {

// Chooses existing files or folders. A panel that may choose folders but no files
// shows folders only; one that may choose both offers files (the folder commands
// have panels of their own), since the platform dialog picks one kind at a time.
class OpenPanel : public FilePanel {
public:
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;

    // Application-modal. After ok, urls() holds the choice in the panel's order.
    ModalResponse runModal();
    // Modal to `window` only; `completion` runs later on the main thread. Without a
    // window it runs application-modal.
    void beginSheet(QWidget* window, std::function<void(ModalResponse, const QList<QUrl>&)> completion);

    QList<QUrl> urls() const { return m_urls; }
    QUrl url() const { return m_urls.isEmpty() ? QUrl() : m_urls.first(); }

    // When set, no panel is shown: the hook answers the chosen URLs, or none for cancel.
    static std::function<std::optional<QList<QUrl>>(const OpenPanel&)> answerHookForTesting;

private:
    QFileDialog* makeOpenDialog(QWidget* parent) const;

    QList<QUrl> m_urls;
};

} // namespace Platform
