#include "PageFolder.h"

#include <QDir>
#include <QSet>

#include <cstdlib>

namespace Vellora {

namespace {

// Never destroyed, so that a pane going away during the process's end still
// finds it.
QSet<QString>& liveFolders()
{
    static auto* folders = [] {
        std::atexit([] {
            for (const QString& path : std::as_const(liveFolders()))
                QDir(path).removeRecursively();
            liveFolders().clear();
        });
        return new QSet<QString>();
    }();
    return *folders;
}

} // namespace

PageFolder::PageFolder()
    : m_folder(QDir::tempPath() + QStringLiteral("/korvex-preview-XXXXXX"))
{
    if (m_folder.isValid())
        liveFolders().insert(m_folder.path());
}

PageFolder::~PageFolder()
{
    liveFolders().remove(m_folder.path());
}

} // namespace Vellora
