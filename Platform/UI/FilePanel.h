#pragma once

#include "ModalResponse.h"

#include <Platform/Foundation/Dispatch.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace Platform {

// What the open and save panels have in common.
class FilePanel {
public:
    QString title;        // window title
    QString message;      // shown as the window title when no title is set
    QString prompt;       // the confirming button's label
    QString directory;    // where the panel starts
    QStringList nameFilters;  // e.g. "Text (*.txt *.md)"; add "All files (*)" to allow others
    // When set, the first name filter lists only the files this accepts (folders
    // always show); see FirstFilterProxyModel for what the filter must hold.
    std::function<bool(const QString& fileName)> firstFilterIncludes;
    bool canCreateDirectories = false;

protected:
    QFileDialog* makeDialog(QWidget* parent) const;

    // A test hook's answer, delivered the way a sheet delivers it: later.
    template <typename Choice>
    static void completeLater(std::function<void(ModalResponse, const Choice&)> completion,
                              std::optional<Choice> answer)
    {
        Dispatch::mainAsync([completion = std::move(completion), answer = std::move(answer)] {
            if (completion)
                completion(answer ? ModalResponse::ok : ModalResponse::cancel, answer.value_or(Choice()));
        });
    }
};

} // namespace Platform
