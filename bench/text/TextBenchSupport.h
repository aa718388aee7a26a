#pragma once

#include <bench/support/ResidentMemory.h>

#include <QString>

#include <chrono>
#include <iterator>

// What the text benchmarks share: a clock in milliseconds, generated source,
// and the resident size of the process.
namespace TextBench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Source-like lines of varied length and indentation. With `units`, lines go
// on until the text has that many units, exactly.
inline QString generatedSource(qsizetype lines, qsizetype units = 0)
{
    static const char* const templates[] = {
        "int value%1 = compute(%1, \"text\");",
        "    if (value%1 > limit) {",
        "        result.push_back(std::make_pair(value%1, name%1));  // keep the pair",
        "    }",
        "",
        "static const char* label%1 = \"some label for item %1\";",
        "for (std::size_t i = 0; i < items.size(); ++i) total += items[i] * %1;",
        "    return value%1;",
    };
    QString text;
    text.reserve(units > 0 ? units + 200 : lines * 44);
    for (qsizetype line = 0; units > 0 ? text.size() < units : line < lines; ++line) {
        const QString pattern = QString::fromLatin1(templates[line % std::size(templates)]);
        text += pattern.contains(u'%') ? pattern.arg(line) : pattern;
        text += u'\n';
    }
    if (units > 0)
        text.truncate(units);
    return text;
}

using ::residentMegabytes;

} // namespace TextBench
