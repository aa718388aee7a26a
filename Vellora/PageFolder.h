#pragma once

#include <QString>
#include <QTemporaryDir>

namespace Vellora {

// A pane's private folder for the pages it shows from files: a new
// "korvex-preview-XXXXXX" folder in the temporary folder, removed with
// everything in it when the object goes away, and at the latest when the
// process ends, since a pane that is still alive then is never destroyed (the
// program's runners end with std::exit). Main thread only.
class PageFolder {
public:
    PageFolder();
    ~PageFolder();
    PageFolder(const PageFolder&) = delete;
    PageFolder& operator=(const PageFolder&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

} // namespace Vellora
