#pragma once

#include <CompareCore/DiffKind.h>

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class CompareHost;
class CompareViewController;
class QKeyEvent;

// The compare window: one per application run, reused for every comparison. It
// asks before the window closes, releases the comparison when it closes, and
// handles the window's shortcuts ahead of the menus (Ctrl stands for the
// platform's command key, Ctrl+Alt for command+option). Main thread only.
class CompareWindowController final : public QObject {
    Q_OBJECT
public:
    explicit CompareWindowController(std::shared_ptr<CompareHost> host, QObject* parent = nullptr);
    ~CompareWindowController() override;

    CompareViewController* compareViewController() const { return m_viewController; }
    QWidget* window() const { return m_window; }
    std::function<void()> onClose;
    std::function<void()> onRequestNewComparison;

    void compare(const QUrl& left, const QUrl& right);
    void compareSingle(const QUrl& url, DiffSide side);
    void present();
    bool isOpen() const;

    bool windowShouldClose();
    void windowWillClose();

    // Runs the shortcut table on a key press aimed at `target`; true when it was
    // consumed. A press aimed at another window is never consumed.
    bool handleKeyEvent(QKeyEvent* event, const QWidget* target);
    // The press aimed at `target`, by default this window.
    bool handleKeyEventForTesting(QKeyEvent* event, const QWidget* target = nullptr)
    {
        return handleKeyEvent(event, target ? target : m_window.data());
    }

protected:
    // Key presses of the window run the shortcut table; the shortcut overrides
    // of its keys are claimed so that no menu shortcut takes them first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a key press of the window does; empty when the table has no entry for it.
    std::function<void()> keyAction(const QKeyEvent* event);

    class Window;
    std::shared_ptr<CompareHost> m_host;
    QPointer<QWidget> m_window;
    CompareViewController* m_viewController = nullptr;
    bool m_didCenter = false;
};
