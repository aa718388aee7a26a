#pragma once

#include <QTableView>

#include <functional>

// The list of the find-all panel. Return and keypad Enter run onActivate,
// Escape runs onEscape; these keys do nothing else even without an action.
// Every other key moves through the list as usual.
class FindAllTableView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    std::function<void()> onActivate;
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
