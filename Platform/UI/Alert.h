#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMessageBox;

namespace Platform {

struct Error;

// A message for the user with up to a few buttons, answered the way the desktop
// alert answers: the n-th button added (0-based) returns firstButtonReturn + n.
// The first button is the default (Return). Escape answers the button added as the
// cancel button, or the only button. An alert without buttons gets one "OK" button.
// Texts are shown as plain text, never interpreted as markup. The style's sign
// shows beside the texts, except that an alert asking for a line of text (a text
// field in its accessory view) shows none unless it is critical.
class Alert {
public:
    enum class Style { warning, informational, critical };

    static constexpr int firstButtonReturn = 1000;
    static constexpr int secondButtonReturn = 1001;
    static constexpr int thirdButtonReturn = 1002;
    // The alert was closed without any button (e.g. closed by the program).
    static constexpr int abortResponse = -1001;

    QString messageText;
    QString informativeText;
    Style alertStyle = Style::warning;
    // Shown under the texts, e.g. a text field. Borrowed: the caller owns it, reads
    // it after the run and gets it back without a parent.
    QPointer<QWidget> accessoryView;
    // Takes the keyboard focus when the alert appears (usually the accessory view).
    QPointer<QWidget> initialFirstResponder;

    // Adds a button after the existing ones and answers its index.
    int addButton(const QString& title, bool isCancelButton = false);
    const QStringList& buttonTitles() const { return m_buttonTitles; }
    int cancelButtonIndex() const { return m_cancelButton; }

    // The standard alert for an error: its description as the message, one button.
    static Alert forError(const Error& error);

    // Application-modal; answers firstButtonReturn + the index of the clicked button.
    int runModal();
    // Modal to `window` only; `completion` gets the answer later, on the main thread.
    // Without a window it runs application-modal.
    void beginSheet(QWidget* window, std::function<void(int response)> completion);

    // When set, alerts are not shown: the hook answers instead (the built-in
    // runners). It may fill in the accessory view as a user would.
    static std::function<int(const Alert&)> answerHookForTesting;

private:
    QMessageBox* makeBox(QWidget* parent) const;
    int responseOf(QMessageBox* box) const;
    void returnAccessoryView() const;

    QStringList m_buttonTitles;
    int m_cancelButton = -1;
};

} // namespace Platform
