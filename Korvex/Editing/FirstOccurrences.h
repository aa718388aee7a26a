#pragma once

#include <QStringView>

#include <span>
#include <vector>

// Which texts of a list come first of their kind: a text is a repeat when an
// earlier one is the same, exactly (case and white space count) or as
// canonically equivalent Unicode. Large lists are hashed and sorted out on
// several threads; the answer does not depend on how many. Any thread.
namespace FirstOccurrences {

// The indices of the texts that no earlier text repeats, ascending.
std::vector<qsizetype> of(std::span<const QStringView> texts);

} // namespace FirstOccurrences
