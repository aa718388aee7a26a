// The user-interface audit's screenshots, preview snapshots and page probes.
#include "UIAuditRunner.h"

#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewCallbacks.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/MarkdownPreview/WebEngineReadiness.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QWidget>

#include <memory>

namespace {


// A step of brightness that glyphs on their background make and noise does not,
// and the ink of a few words of text: a blank page has none.
constexpr int inkContrast = 96;
// showsPage compares the count from inkPixels with this: exactly 300 pixels already pass as a
// page, 299 do not.
constexpr qsizetype pageInkPixels = 300;

bool isEmptyView(const QWidget* view)
{
    return !view || view->width() <= 0 || view->height() <= 0;
}

// QImage::save needs an open device, so the bytes go through a buffer laid over the local array. A
// null image, a failed encode and an empty result all come back as none, which callers report as
// one kind of failure.
std::optional<QByteArray> pngOf(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

// A plain write of the whole file; the error text when it fails.
std::optional<QString> writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    // A short write, say 500 of 900 bytes, counts as a failure too, not just the -1 of a write
    // error.
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    return std::nullopt;
}

// Writes a screenshot and says so in "WROTE <name>", or in "<kind> WRITE FAILED
// <name>: <error>".
bool writeScreenshot(const QString& folder, const QString& name, const QByteArray& png, const QString& kind)
{
    if (const std::optional<QString> error = writeFile(folder, name, png)) {
        // The three-string arg fills the markers in one pass, so a percent sequence inside a file
        // name or error text is not taken for another marker.
        RunnerOutput::line(QStringLiteral("%1 WRITE FAILED %2: %3").arg(kind, name, *error));
        return false;
    }
    RunnerOutput::line(QStringLiteral("WROTE ") + name);
    return true;
}


// The probe answers with JSON text; anything else is shown as JSON too.
QString valueText(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("nil");
    if (value.isString())
        return value.toString();
    // QJsonDocument takes an array or object at its top level, not a bare value, so the value is
    // wrapped in an array and the brackets are cut off again: true becomes [true], and the four
    // bytes from index 1 give true.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

qsizetype UIAuditRunner::inkPixels(const QImage& picture)
{
    // RGB32 gives one QRgb per pixel whatever format the picture came in, which the row cast below
    // relies on.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[row[x]];
    }
    // The commonest exact colour is taken as the background. Starting at -1 lets the first entry
    // win at once; a null image has no entries and ends with an ink of 0.
    QRgb background = 0;
    qsizetype most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    qsizetype ink = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Strict, and in both directions, so dark and light pages are treated alike. On white
        // (grey 255) black text differs by 255 and counts, while grey 159 differs by exactly 96
        // and does not.
        if (std::abs(qGray(it.key()) - qGray(background)) > inkContrast)
            ink += it.value();
    }
    return ink;
}

bool UIAuditRunner::showsPage(const QImage& picture)
{
    return inkPixels(picture) >= pageInkPixels;
}

std::optional<QString> UIAuditRunner::skipReason()
{
    if (const std::optional<QString>& refusal = WebEngineReadiness::refusal())
        return Localization::string(*refusal);
    return std::nullopt;
}

void UIAuditRunner::log(const QString& message)
{
    RunnerOutput::errorLine(QStringLiteral("[UI-AUDIT] ") + message);
}

bool UIAuditRunner::capture(QWidget* view, const QString& name, const QString& folder)
{
    if (isEmptyView(view)) {
        RunnerOutput::line(QStringLiteral("CAPTURE SKIP ") + name);
        return false;
    }
    // Pending layout first, so the picture shows the view as it is about to be drawn.
    view->ensurePolished();
    if (QLayout* layout = view->layout())
        layout->activate();
    // Delivers the layout requests queued for any receiver now, nested views included, instead of
    // leaving them to a later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPixmap pixmap = view->grab();
    if (pixmap.isNull()) {
        RunnerOutput::line(QStringLiteral("CAPTURE REP FAILED ") + name);
        return false;
    }
    const std::optional<QByteArray> png = pngOf(pixmap.toImage());
    if (!png) {
        RunnerOutput::line(QStringLiteral("CAPTURE PNG FAILED ") + name);
        return false;
    }
    return writeScreenshot(folder, name, *png, QStringLiteral("CAPTURE"));
}

bool UIAuditRunner::capturePDF(QWidget* view, const QString& name, const QString& folder)
{
    if (isEmptyView(view)) {
        RunnerOutput::line(QStringLiteral("PDF SKIP ") + name);
        return false;
    }
    // The view's own paint code recorded as drawing commands, then played back:
    // what a vector export of the view would show, not the cached window pixels.
    QPicture picture;
    {
        // The inner scope ends the recorder before the picture is replayed; a QPicture is complete
        // once its painter has ended.
        QPainter recorder(&picture);
        // The window background is left out of the flags, so places that no paint code covers keep
        // the transparent fill of the image below.
        view->render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    std::optional<QByteArray> png;
    // A failed allocation leaves the image null; png then stays unset and the render is reported
    // as failed.
    if (!image.isNull()) {
        QPainter player(&image);
        player.drawPicture(0, 0, picture);
        player.end();
        png = pngOf(image);
    }
    if (!png) {
        RunnerOutput::line(QStringLiteral("PDF RENDER FAILED ") + name);
        return false;
    }
    return writeScreenshot(folder, name, *png, QStringLiteral("PDF"));
}

// Turns the library's asynchronous snapshot into a blocking call: the completion writes the file
// and sets a flag, and events are pumped until the flag is set or the wait runs out.
void UIAuditRunner::capturePreview(MarkdownPreviewController* preview, const QString& name, const QString& folder)
{
    if (!preview) {
        RunnerOutput::line(QStringLiteral("WEBVIEW SKIP ") + name);
        return;
    }
    if (const std::optional<QString> reason = skipReason()) {
        RunnerOutput::line(QStringLiteral("WEBVIEW SKIP %1: %2").arg(name, *reason));
        return;
    }
    // Shared with the completion: a snapshot that comes after the wait still finds it.
    auto done = std::make_shared<bool>(false);
    auto completion = [done, name, folder](std::optional<QByteArray> bytes) {
        if (!bytes)
            RunnerOutput::line(QStringLiteral("WEBVIEW CAPTURE FAILED ") + name);
        else
            writeScreenshot(folder, name, *bytes, QStringLiteral("WEBVIEW"));
        *done = true;
    };
    const std::optional<MarkdownKitAPI>& api = MarkdownKitLoader::api();
    // Without a page handle, a loaded library or its snapshot entry, the completion is called
    // directly with no bytes, so the failure is still reported and the flag is set before the wait
    // begins.
    if (preview->handle() && api && api->takeSnapshot)
        api->takeSnapshot(preview->handle(), MarkdownDataBox::pass(std::move(completion)), markdownDataCallback);
    else
        completion(std::nullopt);
    if (!MemoryAuditRunner::pumpUntil([&done] { return *done; }))
        log(QStringLiteral("WEBVIEW TIMEOUT ") + name);
}

// JSON.stringify makes the answer one string, which valueText passes through as it is. The body
// and the heading are tested first, so a page still without them gives 0 and null rather than a
// script error.
QString UIAuditRunner::pageProbeScript()
{
    return QStringLiteral(
        "JSON.stringify({"
        "text: document.body ? document.body.innerText.length : 0, "
        "h1: document.querySelector('h1') ? document.querySelector('h1').innerText : null, "
        "tables: document.querySelectorAll('table').length, "
        "code: document.querySelectorAll('pre code').length, "
        "katex: document.querySelectorAll('.katex').length, "
        "mermaid: document.querySelectorAll('.mermaid svg').length, "
        "width: window.innerWidth, "
        "height: window.innerHeight})");
}

void UIAuditRunner::inspectPreview(MarkdownPreviewController* preview, const QString& label)
{
    if (!preview) {
        log(QStringLiteral("PREVIEW %1: nil preview").arg(label));
        return;
    }
    if (const std::optional<QString> reason = skipReason()) {
        log(QStringLiteral("PREVIEW %1: skipped: %2").arg(label, *reason));
        return;
    }
    auto done = std::make_shared<bool>(false);
    // The flag is shared and the label copied because the answer may come after the wait has timed
    // out; it is then logged after the timeout line.
    preview->evaluateJavaScriptForTesting(pageProbeScript(), [done, label](Platform::Result<QJsonValue> result) {
        QString value = QStringLiteral("nil");
        QString error = QStringLiteral("nil");
        if (!result)
            error = result.error().description;
        else
            value = valueText(*result);
        log(QStringLiteral("PREVIEW %1: %2 error=%3").arg(label, value, error));
        *done = true;
    });
    if (!MemoryAuditRunner::pumpUntil([&done] { return *done; }))
        log(QStringLiteral("PREVIEW TIMEOUT ") + label);
}
