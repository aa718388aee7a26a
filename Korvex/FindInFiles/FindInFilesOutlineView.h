#pragma once

#include <QTreeView>

#include <functional>

// The results list of the find-in-files window. Return and keypad Enter run
// onActivate, Escape runs onEscape; without the closure such a key is consumed
// and does nothing. Every other key moves through the list as usual.
class FindInFilesOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit FindInFilesOutlineView(QWidget* parent = nullptr);

    std::function<void()> onActivate;
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
