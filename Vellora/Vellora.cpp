// The exported entry points: each converts its C arguments, holds a reference
// to the pane for the duration of the call and forwards to the pane.

#include "MarkdownPreviewPane.h"
#include "Vellora.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QWebEngineView>

using Vellora::MarkdownPreviewPane;

namespace {

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Strict mode refuses input that the tolerant mode would repair, such as a stray percent sign.
// Refused input and a null pointer both give the same empty QUrl.
QUrl url(const char* utf8)
{
    if (!utf8)
        return {};
    const QUrl parsed(QString::fromUtf8(utf8), QUrl::StrictMode);
    return parsed.isValid() ? parsed : QUrl();
}

// Keeps a pane alive while one entry point works on it.
class PaneReference {
public:
    // The handle has to be the pointer MarkdownPreviewCreate returned, since the cast from void*
    // checks nothing.
    explicit PaneReference(void* handle)
        : m_pane(static_cast<MarkdownPreviewPane*>(handle))
    {
        if (m_pane)
            m_pane->retain();
    }
    ~PaneReference()
    {
        // Runs as the entry point returns. If a callback gave up the caller's reference during the
        // call, this one has kept the pane usable until here.
        if (m_pane)
            m_pane->release();
    }
    // A copy would release a second time for a single retain.
    PaneReference(const PaneReference&) = delete;
    PaneReference& operator=(const PaneReference&) = delete;
    MarkdownPreviewPane* operator->() const { return m_pane; }
    explicit operator bool() const { return m_pane != nullptr; }

private:
    MarkdownPreviewPane* m_pane;
};

// An error takes precedence over the value. Otherwise the result is plain JSON: the number 5 is
// written as [5] and cut to 5, and a string keeps its quotes.
QByteArray jsonText(const QVariant& value, const std::optional<QString>& error)
{
    if (error)
        return QJsonDocument(QJsonObject{{QStringLiteral("error"), *error}}).toJson(QJsonDocument::Compact);
    if (!value.isValid() || value.isNull())
        return QByteArrayLiteral("null");
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isUndefined())
        return QByteArrayLiteral("null");
    // QJsonDocument writes only arrays and objects: wrap the value and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return wrapped.sliced(1, wrapped.size() - 2);
}

// A present but empty array still passes a non-null pointer with length 0, so a null pointer is
// what marks failure.
void deliver(MarkdownPreviewDataCallback callback, void* context, const std::optional<QByteArray>& bytes)
{
    if (!callback)
        return;
    if (bytes)
        callback(context, reinterpret_cast<const uint8_t*>(bytes->constData()), bytes->size());
    else
        callback(context, nullptr, 0);
}

} // namespace

extern "C" {

void* MarkdownPreviewCreate(const char* html, const char* baseURL, const char* resourcePath, int32_t editable,
                            void* context, MarkdownPreviewTextCallback onChange, MarkdownPreviewTextCallback onClick,
                            MarkdownPreviewTextCallback onOpen)
{
    return new MarkdownPreviewPane(text(html), url(baseURL), text(resourcePath), editable != 0,
                                   {context, onChange, onClick, onOpen});
}

void* MarkdownPreviewView(void* pane)
{
    PaneReference reference(pane);
    // Converted to QWidget* before it becomes void*, because the caller casts it back to that type
    // and a base class may lie at another address than the view itself.
    return reference ? static_cast<QWidget*>(reference->view()) : nullptr;
}

void MarkdownPreviewUpdate(void* pane, const char* html, const char* baseURL, void* context,
                           MarkdownPreviewUpdateCallback completion)
{
    PaneReference reference(pane);
    if (!reference)
        return;
    // The completion is set before the load is queued, so it is in place for that load.
    reference->waitForNavigation(context, completion);
    reference->load(text(html), url(baseURL));
}

void MarkdownPreviewSetEditable(void* pane, int32_t editable)
{
    PaneReference reference(pane);
    if (reference)
        reference->setEditable(editable != 0);
}

void MarkdownPreviewApplyCommand(void* pane, const char* command)
{
    PaneReference reference(pane);
    // A null command stops here rather than reaching the pane as an empty string.
    if (reference && command)
        reference->applyCommand(text(command));
}

void MarkdownPreviewScrollToRatio(void* pane, double ratio)
{
    PaneReference reference(pane);
    if (reference)
        reference->scrollToRatio(ratio);
}

void MarkdownPreviewInvalidate(void* pane)
{
    PaneReference reference(pane);
    if (reference)
        reference->invalidate();
}

// Gives up the caller's own reference, so no PaneReference is needed around it. The handle must
// not be used afterwards unless the caller holds another reference.
void MarkdownPreviewRelease(void* pane)
{
    if (pane)
        static_cast<MarkdownPreviewPane*>(pane)->release();
}

void MarkdownPreviewEvaluate(void* pane, const char* script, void* context, MarkdownPreviewTextCallback callback)
{
    // With nobody to receive the outcome, the script is not run at all.
    if (!callback)
        return;
    PaneReference reference(pane);
    // The answer comes before this function returns, so the caller's context must already be ready
    // for it.
    if (!reference || !script) {
        callback(context, nullptr);
        return;
    }
    reference->evaluateJavaScript(text(script),
                                  [context, callback](const QVariant& value, const std::optional<QString>& error) {
                                      // The named array keeps the bytes alive, and NUL-terminated,
                                      // while the callback reads them.
                                      const QByteArray json = jsonText(value, error);
                                      callback(context, json.constData());
                                  });
}

void MarkdownPreviewCreatePDF(void* pane, void* context, MarkdownPreviewDataCallback callback)
{
    PaneReference reference(pane);
    // Unlike MarkdownPreviewEvaluate, a null callback does not prevent the work here; deliver then
    // drops the result. Snapshots behave the same way.
    if (reference)
        reference->createPDF([context, callback](const std::optional<QByteArray>& pdf) {
            deliver(callback, context, pdf);
        });
}

void MarkdownPreviewTakeSnapshot(void* pane, void* context, MarkdownPreviewDataCallback callback)
{
    PaneReference reference(pane);
    if (reference)
        reference->takeSnapshot([context, callback](const std::optional<QByteArray>& png) {
            deliver(callback, context, png);
        });
}

void MarkdownPreviewPrint(void* pane)
{
    // Printing returns only after the dialog is done, so the reference is held for all of that
    // time.
    PaneReference reference(pane);
    if (reference)
        reference->printPreview();
}

} // extern "C"
