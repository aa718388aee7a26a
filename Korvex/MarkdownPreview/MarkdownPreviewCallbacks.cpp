/*
 * Carries calls from the C preview library back into C++ objects through an untyped context
 * pointer. Page events and load reports get a borrowed MarkdownPreviewCallbackTarget, while script
 * and data results get a heap box that their callback takes over and frees. The context must
 * therefore have been made from exactly the type its callback casts to. markdownEvaluate() is the
 * sending side for scripts: it boxes the completion and pairs it with markdownJSCallback().
 */
#include "MarkdownPreviewCallbacks.h"

#include "MarkdownKitLoader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

using TextField = std::function<void(const QString&)> MarkdownPreviewCallbackTarget::*;

// The change and click callbacks differ only in the field they call.
void forwardText(void* context, const char* text, TextField field)
{
    if (!context || !text)
        return;
    const QString copy = QString::fromUtf8(text);
    auto* target = static_cast<MarkdownPreviewCallbackTarget*>(context);
    // Handlers are optional; an event for an empty field is dropped.
    if (target->*field)
        (target->*field)(copy);
}

} // namespace

extern "C" {

void markdownChangeCallback(void* context, const char* text)
{
    forwardText(context, text, &MarkdownPreviewCallbackTarget::onMarkdownChange);
}

void markdownClickCallback(void* context, const char* text)
{
    forwardText(context, text, &MarkdownPreviewCallbackTarget::onSourceClick);
}

void markdownOpenCallback(void* context, const char* text)
{
    if (!context || !text)
        return;
    const QString url = QString::fromUtf8(text);
    static_cast<MarkdownPreviewCallbackTarget*>(context)->receiveOpenRequest(url);
}

void markdownUpdateCallback(void* context)
{
    if (!context)
        return;
    auto* target = static_cast<MarkdownPreviewCallbackTarget*>(context);
    // Cleared before it runs, so it runs once and may install the next one.
    if (auto completion = std::exchange(target->renderCompletion, nullptr))
        completion();
}

void markdownJSCallback(void* context, const char* json)
{
    if (!context)
        return;
    // Owned from here on, so leaving the function frees the box; a second call with the same
    // context would use freed memory.
    std::unique_ptr<MarkdownJSBox> box(static_cast<MarkdownJSBox*>(context));
    const QByteArray text = json ? QByteArray(json) : QByteArrayLiteral("null");
    // Wrapping the text in an array lets bare strings, numbers and null parse too.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &parseError);
    Platform::Result<QJsonValue> result;
    // Text such as 1,2 parses inside the brackets but gives two elements, and empty text gives
    // none; both are passed on as plain strings.
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1) {
        result = QJsonValue(QString::fromUtf8(text));
    } else {
        const QJsonValue value = document.array().first();
        // toObject() gives an empty object for other types, so the lookup finds nothing for them.
        const QJsonValue error = value.toObject().value(QStringLiteral("error"));
        if (value.isObject() && error.isString())
            result = std::unexpected(Platform::Error::make(QStringLiteral("MarkdownPreview"), 1, error.toString()));
        else
            result = value;
    }
    if (box->completion)
        box->completion(std::move(result));
}

void markdownDataCallback(void* context, const uint8_t* bytes, int64_t length)
{
    if (!context)
        return;
    std::unique_ptr<MarkdownDataBox> box(static_cast<MarkdownDataBox*>(context));
    std::optional<QByteArray> data;
    // Null or zero-length data leaves the optional empty, which the completion takes as failure.
    if (bytes && length > 0)
        data = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    if (box->completion)
        box->completion(std::move(data));
}

} // extern "C"

void markdownEvaluate(void* pane, const QString& script, std::function<void(Platform::Result<QJsonValue>)> completion)
{
    const auto& api = MarkdownKitLoader::api();
    if (!api) {
        completion(std::unexpected(MarkdownKitLoader::notLoadedError()));
        return;
    }
    api->evaluate(pane, script.toUtf8().constData(), MarkdownJSBox::pass(std::move(completion)), markdownJSCallback);
}
