#pragma once

#include <QMainWindow>
#include <QSize>

#include <functional>
#include <memory>

class EditorHost;
class EditorViewController;
class SidebarHost;

// One document window: its content is the root view of its editor controller,
// which lives as long as the window. Closing asks about each modified document
// first; a "cancel" or a failed save keeps the window open.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    // The hosts outlive the window; its editor and sidebar reach the
    // application through them.
    DocumentWindow(EditorHost& editorHost, SidebarHost& sidebarHost, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    static constexpr QSize contentSize{900, 640};
    static constexpr QSize minimumContentSize{600, 400};

    EditorViewController& editor() const { return *m_editor; }

    // A pinned window floats above the others and shows the pin badge.
    bool isPinned() const;
    void setPinned(bool pinned);
    void centreOnScreen();

    // Gives the window's editor the keyboard focus.
    void focusEditor();
    // A second line of the title ("● 錄製巨集中" while recording), shown after the
    // document's name; empty for none.
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    // Asks the editor about each modified document, in tab order; false at the first refusal.
    bool windowShouldClose();

    // Asked before the window closes (instead of windowShouldClose()); false keeps it open.
    std::function<bool(DocumentWindow*)> onShouldClose;
    // Runs when the window closes, before it goes away.
    std::function<void(DocumentWindow*)> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void installShortcuts();

    std::unique_ptr<EditorViewController> m_editor;
};
