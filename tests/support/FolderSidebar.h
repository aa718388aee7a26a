#pragma once

#include <Korvex/Editor/EditorSidebar.h>

#include <QString>
#include <QUrl>

// A window's sidebar reduced to the folder it has open: what decides where a
// project-wide write may go without asking.
class FolderSidebar final : public EditorSidebar {
public:
    explicit FolderSidebar(const QString& folder) : m_folder(QUrl::fromLocalFile(folder)) {}
    QWidget* sidebarView() override { return nullptr; }
    QWidget* sidebarResizeHandle() override { return nullptr; }
    void sidebarDidBecomeVisible() override {}
    std::optional<QUrl> rootFolder() const override { return m_folder; }

private:
    QUrl m_folder;
};
