#pragma once

#include "SavedDefaults.h"
#include "ScopedOverride.h"
#include "ScratchFolder.h"

#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class Document;
class DocumentWindow;
class EditorViewController;
class TabBarController;

// A document window built as the application builds one (tab strip, sidebar,
// toolbar), whose editor shows `first` in its only tab. It is shown but never put
// on screen: Qt lays out and resizes only shown widgets, and the checks need real
// frames. While it lives, recovery copies and session sidecars go to the scratch
// folder "korvex-<topic>-<UUID>", never to the user's stores, and the settings that
// an editor window writes as it works (recent documents, file access, sidebar
// width) are put back when it goes. It is not one of the application delegate's
// windows.
class OffscreenEditorWindow {
public:
    OffscreenEditorWindow(const QString& topic, QSize contentSize, std::shared_ptr<Document> first);
    ~OffscreenEditorWindow();
    OffscreenEditorWindow(const OffscreenEditorWindow&) = delete;
    OffscreenEditorWindow& operator=(const OffscreenEditorWindow&) = delete;

    EditorViewController& editor() const;
    DocumentWindow& window() const { return *m_window; }
    const ScratchFolder& scratch() const { return m_scratch; }
    // The editor's tab strip; none when the window has none.
    TabBarController* tabBar() const;
    // The tabs of the strip's data source; 0 without a strip.
    qsizetype tabCount() const;

    // Sets the content size, lays the editor out at once, then lets deferred work
    // run for `seconds`.
    void resize(QSize contentSize, double seconds);
    // Closes the window through its own close, answering yes to every question
    // about modified documents; the window then goes away. Safe to call twice.
    void close();

private:
    SavedDefaults m_settings;
    ScratchFolder m_scratch;
    ScopedOverride<std::optional<QUrl>> m_recovery;
    ScopedOverride<std::optional<QUrl>> m_sidecars;
    std::unique_ptr<DocumentWindow> m_window;
};
