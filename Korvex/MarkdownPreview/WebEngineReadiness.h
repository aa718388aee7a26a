#pragma once

#include <QString>

#include <optional>

// Whether the web engine inside the preview library can start in this process.
// The engine does not fail softly: it ends the whole process when it runs as root
// without its sandbox switch, and when its helper program is missing. So the
// answer is worked out from the process's own facts, before anything of the
// engine runs, and a refusal keeps every pane from being made.
namespace WebEngineReadiness {

// What decides the answer.
struct Facts {
    // Root, or real, effective and saved user ids that differ: the engine's
    // sandbox cannot start then.
    bool privilegedUser = false;
    // QTWEBENGINE_DISABLE_SANDBOX is set (any value), or QTWEBENGINE_CHROMIUM_FLAGS
    // holds --no-sandbox.
    bool sandboxSwitch = false;
    // The helper program was found where the engine looks for it.
    bool helperFound = true;
};

// The facts of this process, read from its user ids, its environment and the
// helper's places ($QTWEBENGINEPROCESS_PATH alone when set, else Qt's
// executables folder and the program's own folder).
Facts currentFacts();

// Why the engine cannot start, as one line of interface source text that says
// what to set; none when it can.
std::optional<QString> refusal(const Facts& facts);

// refusal(currentFacts()), worked out at the first call and kept for the
// process. Thread-safe.
const std::optional<QString>& refusal();

} // namespace WebEngineReadiness
