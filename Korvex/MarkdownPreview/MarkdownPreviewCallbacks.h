#pragma once

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the preview library's pane callbacks reach: the preview controller that
// owns the pane. It is passed as the callbacks' context without a reference, so
// it must invalidate and release its pane before it goes away.
class MarkdownPreviewCallbackTarget {
public:
    virtual ~MarkdownPreviewCallbackTarget() = default;

    std::function<void(const QString& markdown)> onMarkdownChange; // the editable page as Markdown
    std::function<void(const QString& text)> onSourceClick;        // text of the clicked block
    std::function<void()> renderCompletion;                        // one shot, cleared when it runs

    // An absolute URL of a followed file or korvex link.
    virtual void receiveOpenRequest(const QString& url) = 0;
};

// One-shot completion of a script evaluation, carried as the callback context of
// one MarkdownPreviewEvaluate call. The callback owns it and destroys it.
struct MarkdownJSBox {
    std::function<void(Platform::Result<QJsonValue>)> completion;

    // Hands the completion over as a context pointer for markdownJSCallback.
    static void* pass(std::function<void(Platform::Result<QJsonValue>)> completion)
    {
        return new MarkdownJSBox{std::move(completion)};
    }
};

// One-shot completion for PDF or PNG bytes (none on failure), carried as the
// context of one MarkdownPreviewCreatePDF or MarkdownPreviewTakeSnapshot call.
struct MarkdownDataBox {
    std::function<void(std::optional<QByteArray>)> completion;

    static void* pass(std::function<void(std::optional<QByteArray>)> completion)
    {
        return new MarkdownDataBox{std::move(completion)};
    }
};

// The C-callable functions handed to the preview library. Each copies what it
// keeps before doing anything else and does nothing for a NULL context.
extern "C" {
void markdownChangeCallback(void* context, const char* text); // → onMarkdownChange
void markdownClickCallback(void* context, const char* text);  // → onSourceClick
void markdownOpenCallback(void* context, const char* text);   // → receiveOpenRequest
void markdownUpdateCallback(void* context);                   // runs and clears renderCompletion
// A MarkdownJSBox context: NULL text is JSON null; an object whose "error" is a
// string is error 1 of "MarkdownPreview"; text that is no JSON is passed on as a string.
void markdownJSCallback(void* context, const char* json);
// A MarkdownDataBox context: bytes when there are any, otherwise none.
void markdownDataCallback(void* context, const uint8_t* bytes, int64_t length);
}

// A script evaluated in a pane through the library, or the "not loaded" error at
// once when the library is absent. A null pane gets the library's null result.
void markdownEvaluate(void* pane, const QString& script, std::function<void(Platform::Result<QJsonValue>)> completion);
