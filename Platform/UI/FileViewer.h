#pragma once

#include <QList>
#include <QUrl>

// The desktop's file manager, asked to show items selected in their folders.
namespace Platform::FileViewer {

// Shows `urls` selected in the file manager that answers on the session bus
// (org.freedesktop.FileManager1's ShowItems); without one, the folder holding
// the first item opens.
void activateSelecting(const QList<QUrl>& urls);

} // namespace Platform::FileViewer
