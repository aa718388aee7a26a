#pragma once

#include "AutoSaveNoticeBar.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>

class Document;
namespace Platform {
struct Error;
}
class EditorViewController;
class QTimer;

// Autosave of one editor window: every few seconds the modified documents with a
// file are written in place ("AutoSaveInterval" seconds; 0 or less: off) and
// untitled texts are copied to the recovery folder (every 30 seconds while writes
// in place are off). A document that may not be written over its file (changed
// by another program and not decided, deleted, moved, never read), and one whose
// write failed, gets a recovery copy instead. A failed write is told once, in a
// bar above the text that names the file and the reason, and not again until the
// reason changes or the file was saved since; the bar goes when every file it
// names is saved, closed or no longer modified. Starts when the window first
// shows, follows the preferences, stops when the window closes; a child of its
// editor, which it reaches through the editor's events.
class EditorAutoSave : public QObject {
    Q_OBJECT
public:
    explicit EditorAutoSave(EditorViewController& editor);
    ~EditorAutoSave() override;

    // Seconds between passes; none when autosave in place is off.
    static std::optional<int> interval();
    static constexpr int recoveryCopyInterval = 30;

    // One pass now.
    void tick();
    // The running timer; none before the window showed and after it closed.
    QTimer* timer() const { return m_timer; }
    // The bar telling of failed writes; none until one failed.
    AutoSaveNoticeBar* noticeBar() const { return m_bar; }

private:
    // What a failed write was told with.
    struct Failure {
        QString name;
        QString reason;
        QString domain;
        int code = 0;
        bool copied = false;
    };

    void startIfNeeded();
    void stop();
    void noteFailure(const Document& document, const Platform::Error& error, bool copied);
    // Drops the failures of documents that were saved, closed or are no longer modified.
    void forgetSettledFailures();
    void forgetFailure(const QUuid& tabID);
    void showNotice(bool reveal);

    EditorViewController& m_editor;
    QPointer<QTimer> m_timer;
    std::map<QUuid, Failure> m_failures;
    QPointer<AutoSaveNoticeBar> m_bar;
};
