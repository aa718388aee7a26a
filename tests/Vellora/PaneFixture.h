#pragma once

// One preview pane in a shown window, bound and driven the way the
// application drives it: every call through the C interface, every report
// through the application's callbacks.

#include <tests/support/EventWait.h>
#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewCallbacks.h>
#include <Platform/Foundation/Bundle.h>

#include <QJsonValue>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const MarkdownKitAPI& kit()
{
    const auto& api = MarkdownKitLoader::api();
    if (!api)
        qFatal("the preview library did not bind from %s", qPrintable(MarkdownKitLoader::candidatePaths().join(u' ')));
    return *api;
}

class Host : public MarkdownPreviewCallbackTarget {
public:
    Host()
    {
        onMarkdownChange = [this](const QString& text) { changes.append(text); };
        onSourceClick = [this](const QString& text) { clicks.append(text); };
    }
    void receiveOpenRequest(const QString& url) override { opened.append(url); }

    QStringList changes, clicks, opened;
};

// One pane in a shown window of the given size, created as the preview
// controller creates it.
class Pane {
public:
    explicit Pane(const QString& html, const QString& baseURL = {}, bool editable = false,
                  const QString& resources = Platform::Bundle::resourcesDirectory(), QSize size = {800, 600})
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        handle = kit().create(nullptr, nullptr, resources.toUtf8().constData(), editable ? 1 : 0, &host,
                              markdownChangeCallback, markdownClickCallback, markdownOpenCallback);
        layout->addWidget(static_cast<QWidget*>(kit().view(handle)));
        window.resize(size);
        window.show();
        EXPECT_TRUE(load(html, baseURL));
    }
    ~Pane()
    {
        kit().invalidate(handle);
        kit().release(handle);
    }

    // Loads a page and waits for its finish, reported through the update completion.
    bool load(const QString& html, const QString& baseURL = {})
    {
        auto finished = std::make_shared<bool>(false);
        host.renderCompletion = [finished] { *finished = true; };
        const QByteArray base = baseURL.toUtf8();
        kit().update(handle, html.toUtf8().constData(), baseURL.isEmpty() ? nullptr : base.constData(), &host,
                     markdownUpdateCallback);
        return QTest::qWaitFor([&] { return *finished; }, eventWaitLimitMs);
    }

    Platform::Result<QJsonValue> evaluate(const QString& script)
    {
        auto outcome = std::make_shared<std::optional<Platform::Result<QJsonValue>>>();
        markdownEvaluate(handle, script, [outcome](Platform::Result<QJsonValue> result) { *outcome = result; });
        if (!QTest::qWaitFor([&] { return outcome->has_value(); }, eventWaitLimitMs))
            return std::unexpected(Platform::Error::make(QStringLiteral("test"), 0, QStringLiteral("no answer")));
        return **outcome;
    }
    QJsonValue value(const QString& script)
    {
        const auto result = evaluate(script);
        EXPECT_TRUE(result.has_value()) << qPrintable(script) << ": " << qPrintable(result.error().description);
        return result.value_or(QJsonValue());
    }
    // Asks the page again until the expression holds.
    bool waitFor(const QString& expression)
    {
        return QTest::qWaitFor([&] { return value(expression) == QJsonValue(true); }, eventWaitLimitMs);
    }

    QWidget window;
    Host host;
    void* handle = nullptr;
};

} // namespace
