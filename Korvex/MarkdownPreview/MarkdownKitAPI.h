#pragma once

// The declarations only give the entry points their types; the application
// never links the preview library, it binds these names at run time.
#include <Vellora/Vellora.h>

// The preview library's twelve entry points, in the order they are resolved.
struct MarkdownKitAPI {
    decltype(&MarkdownPreviewCreate) create = nullptr;
    decltype(&MarkdownPreviewView) view = nullptr;
    decltype(&MarkdownPreviewUpdate) update = nullptr;
    decltype(&MarkdownPreviewSetEditable) setEditable = nullptr;
    decltype(&MarkdownPreviewApplyCommand) applyCommand = nullptr;
    decltype(&MarkdownPreviewScrollToRatio) scrollToRatio = nullptr;
    decltype(&MarkdownPreviewInvalidate) invalidate = nullptr;
    decltype(&MarkdownPreviewRelease) release = nullptr;
    decltype(&MarkdownPreviewEvaluate) evaluate = nullptr;
    decltype(&MarkdownPreviewCreatePDF) createPDF = nullptr;
    decltype(&MarkdownPreviewTakeSnapshot) takeSnapshot = nullptr;
    decltype(&MarkdownPreviewPrint) print = nullptr;
};
