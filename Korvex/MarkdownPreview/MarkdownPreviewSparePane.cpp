#include "MarkdownPreviewSparePane.h"

#include "MarkdownKitLoader.h"

#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/Dispatch.h>

MarkdownPreviewPaneRelay::MarkdownPreviewPaneRelay()
{
    onMarkdownChange = [this](const QString& markdown) {
        if (target && target->onMarkdownChange)
            target->onMarkdownChange(markdown);
    };
    onSourceClick = [this](const QString& text) {
        if (target && target->onSourceClick)
            target->onSourceClick(text);
    };
}

void MarkdownPreviewPaneRelay::receiveOpenRequest(const QString& url)
{
    if (target)
        target->receiveOpenRequest(url);
}

MarkdownPreviewSparePane& MarkdownPreviewSparePane::shared()
{
    static MarkdownPreviewSparePane spare;
    return spare;
}

MarkdownPreviewSparePane::Claim::Claim(Claim&& other) noexcept
    : m_holds(std::exchange(other.m_holds, false))
{
}

MarkdownPreviewSparePane::Claim& MarkdownPreviewSparePane::Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        reset();
        m_holds = std::exchange(other.m_holds, false);
    }
    return *this;
}

MarkdownPreviewSparePane::Claim::~Claim()
{
    reset();
}

void MarkdownPreviewSparePane::Claim::reset()
{
    if (std::exchange(m_holds, false))
        MarkdownPreviewSparePane::shared().release();
}

MarkdownPreviewSparePane::Claim MarkdownPreviewSparePane::claim(bool whenIdle)
{
    if (!MarkdownKitLoader::api())
        return Claim(false);
    if (m_claims++ == 0)
        ++m_round;
    if (!whenIdle) {
        prepare();
    } else if (!m_spare) {
        const quint64 round = m_round;
        Platform::Dispatch::mainAsyncAfter(idleDelay, [round] {
            MarkdownPreviewSparePane& spare = shared();
            if (spare.m_claims > 0 && spare.m_round == round)
                spare.prepare();
        });
    }
    return Claim(true);
}

void MarkdownPreviewSparePane::prepare()
{
    const auto& api = MarkdownKitLoader::api();
    if (m_spare || !api)
        return;
    // An empty page: the engine, the view and the page process start, and the
    // first page replaces it with a load in the same process.
    auto relay = std::make_unique<MarkdownPreviewPaneRelay>();
    const QByteArray resources = Platform::Bundle::resourcesDirectory().toUtf8();
    void* handle = api->create("", "", resources.constData(), 0, static_cast<MarkdownPreviewCallbackTarget*>(relay.get()),
                               markdownChangeCallback, markdownClickCallback, markdownOpenCallback);
    if (handle)
        m_spare = MarkdownPreviewPaneLease{handle, std::move(relay)};
}

std::optional<MarkdownPreviewPaneLease> MarkdownPreviewSparePane::take()
{
    prepare();
    return std::exchange(m_spare, std::nullopt);
}

void MarkdownPreviewSparePane::release()
{
    if (m_claims > 0 && --m_claims == 0)
        discard();
}

void MarkdownPreviewSparePane::discard()
{
    const auto& api = MarkdownKitLoader::api();
    auto spare = std::exchange(m_spare, std::nullopt);
    if (!spare || !api)
        return;
    api->invalidate(spare->handle);
    api->release(spare->handle);
}
