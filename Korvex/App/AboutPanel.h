#pragma once

#include <QDialog>

// The About panel: the program's icon, name and version, and one button that
// closes it. Sized to its contents, so that neither its texts nor its window
// title are cut. Main thread only.
class AboutPanel : public QDialog {
    Q_OBJECT
public:
    explicit AboutPanel(QWidget* parent = nullptr);

    // The program's icon as the desktop shows it: from the icon theme where the
    // program is installed, else from the build tree's copy; null when neither.
    static QIcon programIcon();
};
