#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

class EditorViewController;

// One document window: its content is the root view of its editor controller,
// which lives as long as the window. Closing asks about each modified document
// first; a "cancel" or a failed save keeps the window open.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(QWidget* parent = nullptr);
    ~DocumentWindow() override;

    EditorViewController& editor() const { return *m_editor; }

    // Gives the window's editor the keyboard focus.
    void focusEditor();
    // Asks the editor about each modified document, in tab order; false at the first refusal.
    bool windowShouldClose();

    // Runs when the window closes, before it goes away.
    std::function<void(DocumentWindow*)> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void installShortcuts();

    std::unique_ptr<EditorViewController> m_editor;
};
