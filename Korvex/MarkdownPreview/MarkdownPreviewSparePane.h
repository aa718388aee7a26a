#pragma once

#include "MarkdownPreviewCallbacks.h"

#include <memory>
#include <optional>

// Forwards the callbacks of a pane made before its owner existed. A pane keeps
// the context it was created with for life, so a spare pane is created with a
// relay, and the controller that takes it over becomes the relay's target.
class MarkdownPreviewPaneRelay : public MarkdownPreviewCallbackTarget {
public:
    MarkdownPreviewPaneRelay();
    // Null drops every callback (a spare nobody owns yet).
    MarkdownPreviewCallbackTarget* target = nullptr;
    void receiveOpenRequest(const QString& url) override;
};

// A pane of the preview library together with the relay its callbacks go
// through. The holder invalidates and releases the pane before the relay goes.
struct MarkdownPreviewPaneLease {
    void* handle = nullptr;
    std::unique_ptr<MarkdownPreviewPaneRelay> relay;
};

// At most one pane of the preview library made ahead of its first page, so
// that the first preview does not wait for the web engine to start: its
// profile, its view and its page process, which together cost more than
// showing a long page does. The first pane to be made takes it over; the one
// after makes its own (a spare is made again only when claimed again).
//
// The spare lives while someone claims it: an editor window showing a Markdown
// document without its preview (made once the window has been idle a moment),
// and a controller between asking for its first page and getting it (made at
// once, so that the engine starts while the page is built). When the last
// claim goes before the spare was taken, the spare is freed: nothing of the
// web engine is kept for a window that never shows a preview.
//
// Without the preview library there is never a spare. Main thread only.
class MarkdownPreviewSparePane {
public:
    static MarkdownPreviewSparePane& shared();

    // Keeps the spare alive; moving transfers the claim.
    class Claim {
    public:
        Claim() = default;
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim();
        explicit operator bool() const { return m_holds; }
        void reset();

    private:
        friend class MarkdownPreviewSparePane;
        explicit Claim(bool holds) : m_holds(holds) {}
        bool m_holds = false;
    };

    // The delay after which a claim made `whenIdle` makes the spare.
    static constexpr double idleDelay = 1.0;

    // A claim; the spare is made at once, or after `idleDelay` when `whenIdle`
    // (and only if still claimed then).
    Claim claim(bool whenIdle);
    // The spare, which is then no longer one: made now when there is none.
    // None without the library.
    std::optional<MarkdownPreviewPaneLease> take();

    void* spareForTesting() const { return m_spare ? m_spare->handle : nullptr; }
    int claimsForTesting() const { return m_claims; }

private:
    MarkdownPreviewSparePane() = default;
    void prepare();
    void release();
    void discard();

    std::optional<MarkdownPreviewPaneLease> m_spare;
    int m_claims = 0;
    // A pending idle preparation is for the claims of this round only.
    quint64 m_round = 0;
};
