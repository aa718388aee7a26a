#pragma once

#include <QString>

class AppDelegate;
class QAction;

// The menu commands whose target is the application delegate, by selector.
namespace DelegateCommands {

// Whether the delegate answers `selector`.
bool answers(const QString& selector);
// Runs the command on `delegate`; false when it does not answer it. A command
// whose operation the shell does not have yet is answered and does nothing.
bool perform(AppDelegate& delegate, const QString& selector, QAction* sender);

} // namespace DelegateCommands
