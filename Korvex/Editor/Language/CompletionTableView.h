#pragma once

#include <QListWidget>

#include <functional>

// The list of the completion and result-list panels: Return or keypad Enter
// confirm, Escape cancels (swallowed even when no callback is set); every other
// key moves the selection as in any list.
class CompletionTableView : public QListWidget {
    Q_OBJECT
public:
    explicit CompletionTableView(QWidget* parent = nullptr);

    std::function<void()> onConfirm;
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
