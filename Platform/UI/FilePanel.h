#pragma once

#include <QString>
#include <QStringList>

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
    bool canCreateDirectories = false;

protected:
    QFileDialog* makeDialog(QWidget* parent) const;
};

} // namespace Platform
