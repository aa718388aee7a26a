#pragma once

#include <QString>

// The runners report in plain lines: results on standard output, progress on
// standard error. Each line is written and flushed at once so that the two streams
// interleave in the order things happened, even when the process dies.
class RunnerOutput {
public:
    static void line(const QString& text);
    static void errorLine(const QString& text);
};
