#pragma once

#include <QString>

#include <memory>

struct UCollator;

// The ICU collator behind the natural order: the locale's order, runs of digits
// by their value, canonically equivalent texts equal, case and width breaking
// only the ties of the levels above. Falls back to the root order where the
// locale has none; null only when ICU has no collator at all. A collator is used
// by one thread at a time: open one per thread.
namespace NaturalCollator {

struct Closer {
    void operator()(UCollator* collator) const;
};
using Pointer = std::unique_ptr<UCollator, Closer>;

// The collator of `localeName` (a QLocale name, such as "en_US").
Pointer open(const QString& localeName);

} // namespace NaturalCollator
