#pragma once

// The preview library's whole contract: twelve C functions with plain names.
// The application binds them at run time by name and never links this library.
//
// Every function is called on the main thread and every callback arrives there.
// Every pointer argument may be NULL; every string is copied on entry (ill-formed
// UTF-8 becomes U+FFFD); strings and bytes lent to a callback are valid only for
// the duration of that call. A NULL pane makes every function a no-op that calls
// nothing back, except MarkdownPreviewEvaluate, which then reports NULL at once.

#include <stdint.h>

#if defined(VELLORA_BUILDING)
#define VELLORA_EXPORT __attribute__((visibility("default")))
#else
#define VELLORA_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// context, text (NUL-terminated UTF-8, or NULL)
typedef void (*MarkdownPreviewTextCallback)(void* context, const char* text);
// context
typedef void (*MarkdownPreviewUpdateCallback)(void* context);
// context, bytes, length; NULL bytes with length 0 report a failure
typedef void (*MarkdownPreviewDataCallback)(void* context, const uint8_t* bytes, int64_t length);

// Creates a pane (never NULL) holding one reference owned by the caller and queues
// the first load. NULL html is an empty page; a NULL or invalid base URL means
// none; a NULL or empty resource path means "/". The context and the three
// callbacks are kept for the pane's life.
VELLORA_EXPORT void* MarkdownPreviewCreate(const char* html, const char* baseURL, const char* resourcePath,
                                           int32_t editable, void* context, MarkdownPreviewTextCallback onChange,
                                           MarkdownPreviewTextCallback onClick, MarkdownPreviewTextCallback onOpen);
// The pane's view (a QWidget*), owned by the pane; the caller places it in a layout.
VELLORA_EXPORT void* MarkdownPreviewView(void* pane);
// Replaces the pending completion (NULL drops it) and queues a load; loads queued
// in one event-loop turn collapse into the last. The completion runs once, at the
// next successful load finish.
VELLORA_EXPORT void MarkdownPreviewUpdate(void* pane, const char* html, const char* baseURL, void* context,
                                          MarkdownPreviewUpdateCallback completion);
VELLORA_EXPORT void MarkdownPreviewSetEditable(void* pane, int32_t editable);
VELLORA_EXPORT void MarkdownPreviewApplyCommand(void* pane, const char* command);
VELLORA_EXPORT void MarkdownPreviewScrollToRatio(void* pane, double ratio);
// Detaches the pane: no edit, click, link or completion callback after it returns.
// Harmless when repeated; always call it before MarkdownPreviewRelease.
VELLORA_EXPORT void MarkdownPreviewInvalidate(void* pane);
VELLORA_EXPORT void MarkdownPreviewRelease(void* pane);
// Runs the script in the page; the callback later gets the outcome as JSON text
// (an {"error": text} object when the script threw).
VELLORA_EXPORT void MarkdownPreviewEvaluate(void* pane, const char* script, void* context,
                                            MarkdownPreviewTextCallback callback);
// PDF of the whole page, paginated, once the page and its render script are done.
VELLORA_EXPORT void MarkdownPreviewCreatePDF(void* pane, void* context, MarkdownPreviewDataCallback callback);
// PNG image of the visible page at the view's size.
VELLORA_EXPORT void MarkdownPreviewTakeSnapshot(void* pane, void* context, MarkdownPreviewDataCallback callback);
// Runs the print dialog and prints; returns when printing is done or cancelled.
VELLORA_EXPORT void MarkdownPreviewPrint(void* pane);

#ifdef __cplusplus
}
#endif
