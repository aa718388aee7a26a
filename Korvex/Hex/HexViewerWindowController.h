#pragma once

#include "HexFileSource.h"

#include <Platform/Foundation/Result.h>

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class HexViewerRootView;
class HexViewerWindow;
class QWidget;

// One read-only hex viewer window for one file: creates the file's paged source,
// builds the window around a HexViewerRootView, keeps the scroller, go button and
// status line in step with the view, and closes the source when the window
// closes. The application keeps one controller per file. Main thread only.
class HexViewerWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 pageSize = 65'536;
    static constexpr qint64 maxCachedPages = 8;

    // The only way to make a controller: fails with the source's error (not a
    // file, cannot read, or the file system's own) and then builds nothing.
    static Platform::Result<std::unique_ptr<HexViewerWindowController>> create(const QUrl& url);
    ~HexViewerWindowController() override;

    QUrl fileURL() const { return m_fileURL; }
    const std::shared_ptr<HexFileSource>& source() const { return m_source; }
    QWidget* window() const;
    HexViewerRootView* rootView() const { return m_rootView; }
    // Runs once when the window closes.
    std::function<void()> onClose;

    // Closes the window (and so the source); the controller stays usable for
    // reading its fields.
    void close();

    void scrollerChanged();
    void goToOffset();
    void refreshChrome();

    // "0x1A", "$1a", "1A" (a letter a-f means hexadecimal), "26", "1,024",
    // "1_024", with white space around; none for anything else or above 2^64 - 1.
    static std::optional<quint64> parseOffset(const QString& text);
    // Size in words and in bytes (once below a kilobyte, where the two are the
    // same), the path (its end only when long), read-only.
    static QString fileDescription(const HexFileSource& source);
    // The status line for a view state.
    static QString statusText(quint64 topByteOffset, quint64 fileSize, std::optional<std::pair<quint64, quint64>> selection);

private:
    friend class HexViewerWindow;
    HexViewerWindowController(QUrl url, std::shared_ptr<HexFileSource> source);
    void windowWillClose();

    QUrl m_fileURL;
    std::shared_ptr<HexFileSource> m_source;
    std::unique_ptr<HexViewerWindow> m_window;
    HexViewerRootView* m_rootView = nullptr;
    bool m_closed = false;
};
