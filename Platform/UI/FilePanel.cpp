/*
 * Turns the fields into a QFileDialog, which the open and save panels then set up further.
 */
#include "FilePanel.h"

#include "FirstFilterProxyModel.h"

#include <QFileDialog>

namespace Platform {

QFileDialog* FilePanel::makeDialog(QWidget* parent) const
{
    auto* dialog = new QFileDialog(parent, title.isEmpty() ? message : title, directory);
    if (!prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, prompt);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    // The rule applies to the first name filter, so without name filters there is nothing to
    // install it for.
    if (firstFilterIncludes && !nameFilters.isEmpty())
        FirstFilterProxyModel::install(dialog, firstFilterIncludes);
    dialog->setOption(QFileDialog::ReadOnly, !canCreateDirectories);
    return dialog;
}

} // namespace Platform
