#pragma once

// How long a test waits for an event it needs (an answer, a finished search, a
// drawn page): long enough that only a hang reaches it, however busy the
// machine, so that load makes a run slower and never red. Nothing is timed
// against it.
inline constexpr int eventWaitLimitMs = 120'000;
