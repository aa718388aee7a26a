#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

namespace Platform {

// Every panel, dialog and alert the program opens is put in front of the window
// it belongs to and of any pinned window (one the user keeps above the others),
// so that it never opens out of sight, least of all a modal one, which would
// leave a blocked program with nothing to answer. `owner` is the window (or a
// widget in it) the panel belongs to; for none, its parent's window, else the
// active window, else a shown pinned window. Call it before showing `window`:
// it makes `window` transient for the owner (unless `window` is its child
// already) and keeps it on top while a pinned window is shown, or drops that
// when this was what set it and no window is pinned any longer. A document
// window is never passed here: keeping one on top is what pinning it means.
void keepInFront(QWidget* window, QWidget* owner = nullptr);
// For a window of its own that the user opens (not a panel of another): keeps
// it on top while a pinned window is shown, so that it does not open behind
// one, and drops that when this was what set it and none is pinned any longer.
// Call it before showing `window`; a shown window keeps its state.
void keepAbovePinnedWindows(QWidget* window);

// The two ways every alert and panel is shown. Both take ownership of the dialog
// and delete it once `finished` returns. Both keep it in front (keepInFront).
//
// Application-modal: runs a nested event loop and returns after `finished`.
void presentModal(QDialog* dialog, const std::function<void()>& finished);
// As a sheet: modal to `window` only, returns at once; `finished` runs later on
// the main thread. Without a window it falls back to presentModal().
void presentAsSheet(QDialog* dialog, QWidget* window, std::function<void()> finished);

} // namespace Platform
