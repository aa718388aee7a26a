#pragma once

#include <QString>

class QAction;

// How the compare window's own menu items send their commands. The application
// routes them through its command table, where the same commands are registered
// (CompareMenuCommands), so that its palette and macro recording reach them as
// they reach the main menu's items. Without this service the items run their
// commands directly. Main thread only.
class CompareCommandSending {
public:
    virtual ~CompareCommandSending() = default;

    // Sends the command `id` of `item`, which was just chosen; the item carries
    // its represented object as data. False when nothing ran it.
    virtual bool sendCommand(QAction* item, const QString& id) = 0;
};
