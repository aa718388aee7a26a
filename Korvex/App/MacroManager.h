#pragma once

#include <Korvex/Commands/MacroLibrary.h>
#include <Korvex/Commands/MacroStep.h>

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QWidget;

// The recorder and player of macros, with the last macro. While recording, an
// application event filter turns key presses (without Ctrl or Meta) and mouse
// presses in document and dialog windows into steps, and the command router
// reports the menu commands that ran, recorded by selector and displayed title; the
// macro menu's own commands are never recorded, nor are the presses that lead to
// a command (on the menu bar, or on a toolbar button of a macro command).
// Playback sends key and mouse events to the window the way the desktop
// delivers them, and menu steps through
// the command router; nothing is recorded while a macro plays. Main thread only.
class MacroManager : public QObject {
    Q_OBJECT
public:
    // The application's, on the application's macro library; the last macro is
    // read from the settings when it is first used.
    static MacroManager& shared();
    explicit MacroManager(MacroLibrary& library, QObject* parent = nullptr);
    ~MacroManager() override;

    // The last macro: what a recording fills and what plays by default.
    std::vector<MacroStep> steps;
    // Called after recording started and after it stopped.
    std::function<void()> stateDidChange;

    bool isRecording() const { return m_isRecording; }
    bool isPlaying() const { return m_isPlaying; }
    MacroLibrary& library() const { return m_library; }

    // Starting empties the last macro; stopping stores it.
    void startRecording();
    void stopRecording();
    void loadLastMacro();
    void saveLastMacro();

    // Plays `steps` (none: the last macro) into `window`, whose `textView` takes
    // the keyboard focus first; every step at once, in order. A run of keys that
    // only type characters goes to a text view that takes it as one edit
    // (Platform::TextView::typesKeyRunsAsOne) in one key event, as key
    // compression delivers fast typing; the result is the same as key by key. An empty list, and any
    // call while a macro plays (a play command inside a macro), beeps and plays
    // nothing: false then.
    bool play(const std::optional<std::vector<MacroStep>>& steps, QWidget* window, QWidget* textView);

    // The first item titled `title` (its displayed title, without a key hint),
    // depth first, an item before its submenu; none when there is none.
    static QAction* findMenuItem(const QString& title, const QList<QAction*>& items);
    // The commands of the macro menu itself, which are never recorded.
    static bool isMacroCommand(const QString& selector);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recordMenuItem(QAction* item);
    void playStep(const MacroStep& step, QWidget* window);
    void playTypingRun(std::span<const MacroStep> run, QWidget* window);
    void playMenuStep(const MacroStep& step);

    MacroLibrary& m_library;
    bool m_isRecording = false;
    bool m_isPlaying = false;
};
