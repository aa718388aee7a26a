#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

#include <functional>

class QFileDialog;

namespace Platform {

// Narrows what a file dialog lists by a rule that name patterns cannot express,
// such as "files without an extension". The rule holds while the dialog's first
// name filter is chosen; folders always stay listed so that the user can move
// around, and the other filters list what their patterns say.
class FirstFilterProxyModel : public QSortFilterProxyModel {
public:
    using Rule = std::function<bool(const QString& fileName)>;

    // Installs a proxy owned by `dialog`. The dialog becomes Qt's own (a desktop's
    // native dialog would ignore the proxy) and its first filter must let every
    // file through to the rule (a "*" among its patterns); the filters show their
    // names only, since the first one's pattern list would not fit.
    static FirstFilterProxyModel* install(QFileDialog* dialog, Rule rule);

    bool ruleIsActive() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    FirstFilterProxyModel(QFileDialog* dialog, Rule rule);

    QPointer<QFileDialog> m_dialog;
    Rule m_rule;
};

} // namespace Platform
