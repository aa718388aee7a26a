#pragma once

#include <QString>

class QWidget;

// Tells the user, once per run and in a window, that the session could not be
// written (a full disk, a folder that cannot be written): the windows and tabs
// would not come back at the next launch. Main thread only.
namespace SessionSaveNotice {

// A sheet on `window` (none: an application-modal alert) with the reason; only
// the first call of a run shows anything.
void tell(const QString& reason, QWidget* window);
void resetForTesting();

} // namespace SessionSaveNotice
