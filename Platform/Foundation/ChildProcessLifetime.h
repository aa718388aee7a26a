#pragma once

class QProcess;

namespace Platform {

// Makes the program `process` starts end when this program ends, however it
// ends (a crash or SIGKILL included, where no code of ours runs): the system
// sends the child SIGKILL as its parent goes. A child whose parent was already
// gone when it started ends at once. Call before start(); the start must come
// from a thread that lives as long as the program (the main thread), since the
// system watches the thread that started the child. A normal quit should still
// ask the child to end first: this is the last resort, not the shutdown.
void endWithThisProcess(QProcess& process);

} // namespace Platform
