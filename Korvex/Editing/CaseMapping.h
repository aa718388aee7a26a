#pragma once

#include <QString>

// Unicode's default full case mapping, the same in every locale: a character
// may map to several ("ß" upper-cases to "SS"), so the length may change.
namespace CaseMapping {

QString uppercased(const QString& text);
QString lowercased(const QString& text);

} // namespace CaseMapping
