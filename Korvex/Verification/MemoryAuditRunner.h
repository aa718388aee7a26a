#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppDelegate;

// The memory audit started by "--memory-audit": opens and closes the compare
// window and editor windows on two large fixtures over and over, and fails when
// the resident size keeps growing, when a reading cannot be taken or when a cycle
// did not load its fixtures. Also home of pump(), the one way every runner and
// test lets the interface make progress.
class MemoryAuditRunner {
public:
    MemoryAuditRunner() = delete;

    static bool run(AppDelegate& delegate);

    // Runs the event loop in slices of at most 0.02 s until `seconds` have passed,
    // deleting objects scheduled with deleteLater() after every slice. Returns at
    // once for 0 or less.
    static void pump(double seconds);

    // How long a runner waits for something it needs to happen (a diff, a page's
    // answer, a background search): long enough that only a hang reaches it, so a
    // busy machine makes a run slower, never red.
    static constexpr double eventWaitLimitSeconds = 120;
    // Pumps in slices until `done` holds or eventWaitLimitSeconds have passed;
    // answers `done` at the end.
    static bool pumpUntil(const std::function<bool()>& done);

    // Resident size of this process in megabytes; none when it cannot be read.
    static std::optional<double> residentMegabytes();
    // Replaces residentMegabytes() in run() while set.
    static inline std::function<std::optional<double>()> memoryReaderForTesting;

    // The figures of one measured series.
    struct Figures {
        double highWater = 0;
        double steady = 0;
        double last = 0;
        double growth = 0;
        bool passed = true;
    };
    static Figures figures(double base, const QList<double>& readings);
    static constexpr double growthLimitMegabytes = 32.0;

    // Lines of each fixture file: $KORVEX_MEMORY_LINES when it reads as a
    // non-negative integer, else 60000.
    static int fixtureLineCount(const std::optional<QString>& environmentValue);
    // The left fixture, or the right one, which differs in every 997th line.
    static QByteArray fixtureText(int lines, bool right);
};
