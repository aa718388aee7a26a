#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QStringView>

#include <functional>

// Expands a regular-expression replacement template for one match: "$" and a
// group number inserts that group ("$0" the whole match; more digits are taken
// while they still name an existing group), a group that did not take part or
// does not exist inserts nothing, "\" makes the next character literal, and a "$"
// without a digit stays a "$".
QString expandReplacementTemplate(QStringView replacementTemplate, int groupCount,
                                  const std::function<QStringView(int)>& group);
