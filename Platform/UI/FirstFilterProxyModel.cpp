#include "FirstFilterProxyModel.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>

namespace Platform {

FirstFilterProxyModel::FirstFilterProxyModel(QFileDialog* dialog, Rule rule)
    : QSortFilterProxyModel(dialog)
    , m_dialog(dialog)
    , m_rule(std::move(rule))
{
}

bool FirstFilterProxyModel::ruleIsActive() const
{
    if (!m_dialog)
        return false;
    const QString selected = m_dialog->selectedNameFilter();
    const QString first = m_dialog->nameFilters().value(0);
    // With the details hidden the dialog may answer the filter's name alone.
    return selected == first || (!selected.isEmpty() && first.startsWith(selected + QStringLiteral(" (")));
}

FirstFilterProxyModel* FirstFilterProxyModel::install(QFileDialog* dialog, Rule rule)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    auto* proxy = new FirstFilterProxyModel(dialog, std::move(rule));
    dialog->setProxyModel(proxy);
    // Both filters may pass the same files to the proxy, so the model does not
    // change by itself when the user picks another one.
    QObject::connect(dialog, &QFileDialog::filterSelected, proxy, [proxy] { proxy->invalidateFilter(); });
    return proxy;
}

bool FirstFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!m_rule || !files || !ruleIsActive())
        return true;
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    return files->isDir(index) || m_rule(files->fileName(index));
}

} // namespace Platform
