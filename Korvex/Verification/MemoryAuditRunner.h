#pragma once

#include <QList>
#include <QString>

#include <optional>

class AppDelegate;

// The memory audit started by "--memory-audit": opens and closes windows over and
// over and fails when the resident size keeps growing. Also home of pump(), the
// one way every runner and test lets the interface make progress.
class MemoryAuditRunner {
public:
    MemoryAuditRunner() = delete;

    static bool run(AppDelegate& delegate);

    // Runs the event loop in slices of at most 0.02 s until `seconds` have passed,
    // deleting objects scheduled with deleteLater() after every slice. Returns at
    // once for 0 or less.
    static void pump(double seconds);

    // Resident size of this process in megabytes; 0 when it cannot be read.
    static double residentMegabytes();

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
