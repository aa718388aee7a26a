#pragma once

#include <QString>

// The display text of the compare window's interface strings. Keys are the
// window's Traditional Chinese source strings; an implementation returns the
// key unchanged when it has no other text for it.
class CompareLocalizing {
public:
    virtual ~CompareLocalizing() = default;
    virtual QString compareString(const QString& key) const = 0;
};
