#pragma once

#include <QString>
#include <QStringView>

// Tab and Shift-Tab on a block of whole lines.
namespace BlockIndent {

// `block` is whole lines, perhaps ending with the LF of its last line. Indent
// puts one unit before every line, empty ones included. Outdent takes one tab
// or up to `tabWidth` leading spaces from each line, whatever the tab setting.
QString shifted(QStringView block, bool outdent, int tabWidth, bool useSoftTabs);

} // namespace BlockIndent
