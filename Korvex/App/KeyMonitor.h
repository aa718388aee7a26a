#pragma once

#include <QObject>

// Offers every key press of the application to the key document window's editor
// before it is delivered: typing without Ctrl, Alt or Meta while the focus is off
// every text view and text field of an editor window goes to its text view
// (EditorWindowFrame::handleUnfocusedKeyDown). Other windows, and every key
// while a pop-up menu is open, are left alone.
// Installed once as an application event filter; main thread only.
class KeyMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
