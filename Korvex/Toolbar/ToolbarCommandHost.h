#pragma once

#include <Korvex/Commands/CommandRegistry.h>

#include <QString>

class EditorViewController;
class QObject;

// What the toolbar needs of the application to run commands, given to each
// toolbar when it is made (FlatToolbarSetup::setupFlatToolbar): the toolbar
// cannot see the application shell, whose command router gathers the receivers.
// A command is sent for the window of `editor`: it acts there even when the
// button belongs to a window that is not the key window. Main thread only; the
// host outlives every toolbar given it.
class ToolbarCommandHost {
public:
    virtual ~ToolbarCommandHost() = default;

    // Runs the command `id` for `editor`'s window; false when nothing ran.
    virtual bool send(const QString& id, QObject* sender, EditorViewController& editor) = 0;
    // The command's state for `editor`'s window.
    virtual CommandState state(const QString& id, EditorViewController& editor) = 0;
    // The number of steps of the recorded macro.
    virtual int recordedMacroSteps() const = 0;
};
