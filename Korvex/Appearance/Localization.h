#pragma once

#include <QString>

// The translation path of every user-visible text: callers pass the Traditional
// Chinese source text. Until the translation tables land every language shows
// the source text.
class Localization {
public:
    static QString string(const QString& source);
};
