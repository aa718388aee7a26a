#pragma once

#include <QMainWindow>

#include <functional>

// One document window. Its content is a stand-in editor text view until the editor controller
// takes the window over (see makeContentView()).
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(QWidget* parent = nullptr);

    // Gives the window's editor the keyboard focus.
    void focusEditor();

    // Runs when the window closes, before it goes away.
    std::function<void(DocumentWindow*)> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's content: the editor controller's view once the editor exists.
    static QWidget* makeContentView();
};
