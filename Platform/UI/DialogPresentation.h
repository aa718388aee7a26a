#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

namespace Platform {

// The two ways every alert and panel is shown. Both take ownership of the dialog
// and delete it once `finished` returns. Both show it above the window it
// belongs to (its parent's; for none, the active window, else a shown window
// kept on top): transient for that window, and kept on top when that window is
// or, application-modal, when any shown window is.
//
// Application-modal: runs a nested event loop and returns after `finished`.
void presentModal(QDialog* dialog, const std::function<void()>& finished);
// As a sheet: modal to `window` only, returns at once; `finished` runs later on
// the main thread. Without a window it falls back to presentModal().
void presentAsSheet(QDialog* dialog, QWidget* window, std::function<void()> finished);

} // namespace Platform
