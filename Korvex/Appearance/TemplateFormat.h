#pragma once

#include <QLocale>
#include <QString>
#include <QVariantList>

// Fills a message template with values, in the template's order:
//   %@ and %s   the value as text
//   %d %i %u, with l, ll, z or q before them   a whole number
//   %f, %.Nf    a number with N decimals (6 without) rounded as printf does,
//               the locale's decimal sign, no group separators
//   %%          a per-cent sign
// A specifier without a value left becomes the empty text; anything else after a
// "%" is copied as it stands.
QString formatTemplate(const QString& format, const QVariantList& values, const QLocale& locale);
