/* A stand-in preview library for the binding's tests: every entry point does
   nothing; Create returns a marker so a test can tell which file was bound.
   Built once complete and once without MarkdownPreviewPrint. */
#include <stdint.h>
#include <stddef.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT void* MarkdownPreviewCreate(const char* h, const char* b, const char* r, int32_t e, void* c, void* x, void* y,
                                   void* z)
{
    (void)h; (void)b; (void)r; (void)e; (void)c; (void)x; (void)y; (void)z;
    return (void*)(uintptr_t)FAKE_MARKER;
}
EXPORT void* MarkdownPreviewView(void* p) { (void)p; return NULL; }
EXPORT void MarkdownPreviewUpdate(void* p, const char* h, const char* b, void* c, void* f) { (void)p; (void)h; (void)b; (void)c; (void)f; }
EXPORT void MarkdownPreviewSetEditable(void* p, int32_t e) { (void)p; (void)e; }
EXPORT void MarkdownPreviewApplyCommand(void* p, const char* c) { (void)p; (void)c; }
EXPORT void MarkdownPreviewScrollToRatio(void* p, double r) { (void)p; (void)r; }
EXPORT void MarkdownPreviewInvalidate(void* p) { (void)p; }
EXPORT void MarkdownPreviewRelease(void* p) { (void)p; }
EXPORT void MarkdownPreviewEvaluate(void* p, const char* s, void* c, void* f) { (void)p; (void)s; (void)c; (void)f; }
EXPORT void MarkdownPreviewCreatePDF(void* p, void* c, void* f) { (void)p; (void)c; (void)f; }
EXPORT void MarkdownPreviewTakeSnapshot(void* p, void* c, void* f) { (void)p; (void)c; (void)f; }
#ifndef FAKE_WITHOUT_PRINT
EXPORT void MarkdownPreviewPrint(void* p) { (void)p; }
#endif
