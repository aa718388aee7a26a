#pragma once

#include <QString>

#include <optional>

namespace Vellora {

// The script an editing command runs in an editable page, ending with the input
// event that makes the page report itself as Markdown; none for a command that
// is not known. Fixed names match exactly and case-sensitively; "link|<url>" and
// "table|<rows>|<columns>" carry a parameter.
std::optional<QString> commandScript(const QString& command);

// The sized table of "table|R|C": R body rows of C columns under a header row
// "Column 1" ... "Column C". Missing numbers are 2; a negative row count is 0
// rows and a column count below 1 is one column.
QString tableHTML(int rows, int columns);

} // namespace Vellora
