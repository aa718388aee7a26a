#pragma once

class QWidget;

// Keeping a window above the others. The state lives in the window's flags
// alone (the session saves it from there); the badge "📌 置頂" at the right end
// of the toolbar row (the title bar is the window manager's) says so while the
// command pinned it.
namespace WindowPin {

bool isPinned(const QWidget& window);
// Changes a shown window in place: it stays shown, with the keyboard if it had it.
void setPinned(QWidget& window, bool pinned);

// Pins or unpins `rootView`'s window, with the badge in `rootView` (a window
// restored pinned says so as one pinned by hand does); nothing when the view
// is in no window.
void setWindowPinned(QWidget& rootView, bool pinned);
// Flips the pin of `rootView`'s window, as setWindowPinned.
void toggle(QWidget& rootView);
// The badge: a label named "pinIndicator" in `rootView`.
void showIndicator(QWidget& rootView);
void hideIndicator(QWidget& rootView);

} // namespace WindowPin
