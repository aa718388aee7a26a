#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class MarkdownPreviewController;
class QImage;
class QWidget;

// The scripted tour started by "--ui-audit [folder]": it opens the application's
// windows (editor, Markdown preview in its three modes, tabs and sidebar, toolbar
// customization, preferences, grammar panel, a dark window, the compare window),
// saves numbered screenshots, probes the preview page and writes the layout facts
// it sees into "report.txt" in the output folder. The application's stores point
// into that folder while it runs, and what it changes is put back at the end.
// Main thread only, before the application's event loop runs.
class UIAuditRunner {
public:
    UIAuditRunner() = delete;

    // True when the whole tour ran (the main, tab and dark windows could be
    // created) and every screen that names a preview shows the page (where the
    // preview can run); other failed screenshots and probes do not change it.
    static bool run(const QUrl& outputDirectory);

    // The folder the audit writes into: `requested` when it can be created and
    // written, else "KorvexUI-<pid>" in the temporary folder.
    static QString usableOutputFolder(const QString& requested);

    // ---- capture and probes; each reports its outcome in a line and returns
    // "[UI-AUDIT] <message>" on standard error.
    static void log(const QString& message);
    // A PNG of the view as shown, named `name` in `folder`; prints "WROTE <name>"
    // or why not ("CAPTURE SKIP", "CAPTURE REP FAILED", "CAPTURE PNG FAILED",
    // "CAPTURE WRITE FAILED").
    static bool capture(QWidget* view, const QString& name, const QString& folder);
    // The same drawn through the view's paint code into a vector recording that is
    // played back onto an image, without a layout pass ("PDF SKIP", "PDF RENDER
    // FAILED", "PDF WRITE FAILED").
    static bool capturePDF(QWidget* view, const QString& name, const QString& folder);
    // The preview page as the preview library snapshots it; waits at most 8 s.
    // A snapshot that arrives later is still written.
    static void capturePreview(MarkdownPreviewController* preview, const QString& name, const QString& folder);
    // Logs what the preview page holds (text length, first heading, tables, code
    // blocks, math, diagrams, size) as JSON; waits at most 5 s.
    static void inspectPreview(MarkdownPreviewController* preview, const QString& label);
    // The script of inspectPreview: evaluates to the JSON text of the probe object.
    static QString pageProbeScript();
    // How many pixels of the picture stand out from its commonest colour (the
    // page's background) by a clear step of brightness: the ink of text and
    // drawings. A blank area has next to none.
    static qsizetype inkPixels(const QImage& picture);
    // Whether a picture of the preview shows the page rather than a blank area.
    static bool showsPage(const QImage& picture);

    // Why the preview checks are skipped in this process (its web engine cannot
    // start), in the interface language; none when they run.
    static std::optional<QString> skipReason();
};
