/*
 * Checks the C boundary of the Markdown preview: binding the library's entry points, and the
 * callbacks through which the library reports back. The loader tests try candidate files in order
 * and then the process-wide table, which is settled once, so the prefix has to be set before
 * anything in the process asks for it. The callback tests call the C functions directly, as the
 * library would, with a context pointer that stands for either a one-time closure or a controller.
 * No real pane or web page is involved.
 */
#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewCallbacks.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MarkdownKitLoaderTests, BindsTheFirstCandidateThatOpensWithAllTwelveEntryPoints)
{
    QTemporaryDir folder;
    const QString notALibrary = folder.filePath(QStringLiteral("libVellora.so"));
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an ELF file");
    file.close();

    // The three unusable candidates fail in different ways: no such file, a file that is no
    // library, and a library short of one entry point. They stand before the complete one, so
    // binding succeeds only if each of them is passed over.
    const QString missing = folder.filePath(QStringLiteral("missing/libVellora.so"));
    const QString incomplete = QStringLiteral(FAKE_INCOMPLETE_LIBRARY);
    const QString complete = QStringLiteral(FAKE_COMPLETE_LIBRARY);

    const auto bound = MarkdownKitLoader::bind({missing, notALibrary, incomplete, complete});
    ASSERT_TRUE(bound.has_value());
    // The fake Create ignores its arguments, so nulls will do. It returns a marker fixed when the
    // library was built, which shows which file the table came from.
    EXPECT_EQ(bound->create(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
              reinterpret_cast<void*>(0xc0de1));
    EXPECT_NE(bound->print, nullptr);

    // A library lacking only MarkdownPreviewPrint gives no table at all.
    EXPECT_FALSE(MarkdownKitLoader::bind({incomplete}).has_value());
    EXPECT_FALSE(MarkdownKitLoader::bind({missing, notALibrary}).has_value());
    EXPECT_FALSE(MarkdownKitLoader::bind({}).has_value());
}

TEST(MarkdownKitLoaderTests, WithoutTheLibraryScriptsFailWithNotLoadedAndNothingElseBreaks)
{
    // No library below this prefix: the one-time binding of this process finds none.
    QTemporaryDir prefix;
    // Has to come before the first api() call, because a later change of prefix would no longer
    // have any effect. For the same reason the variable can be removed straight after that call.
    qputenv("KORVEX_PREFIX", prefix.path().toUtf8());
    EXPECT_FALSE(MarkdownKitLoader::api().has_value());
    qunsetenv("KORVEX_PREFIX");

    std::optional<Platform::Result<QJsonValue>> outcome;
    // The pane pointer is a dummy that must not be followed; the call has to fail before it gets
    // that far. The closure may capture a local by reference because it runs before
    // markdownEvaluate returns.
    markdownEvaluate(reinterpret_cast<void*>(0x1), QStringLiteral("1+1"),
                     [&](Platform::Result<QJsonValue> result) { outcome = std::move(result); });
    ASSERT_TRUE(outcome.has_value()); // at once, not later
    ASSERT_FALSE(outcome->has_value());
    EXPECT_EQ(outcome->error().domain, QStringLiteral("MarkdownPreview"));
    // Code 2 stands for a library that is not loaded; a script that reports an error gives code 1.
    EXPECT_EQ(outcome->error().code, 2);
    EXPECT_EQ(outcome->error().description, QStringLiteral("Preview kit not loaded"));
    // The result is final for the process.
    EXPECT_FALSE(MarkdownKitLoader::api().has_value());
}

// A case sets either value or error, never both. The test looks at error first and reads value
// only when error is empty.
struct ScriptResultCase {
    const char* json; // as the library hands it over; nullptr for NULL
    std::optional<QJsonValue> value;
    std::optional<QString> error;
};

TEST(MarkdownPreviewCallbackTests, ScriptResultsBecomeValuesOrErrors)
{
    // Only an object whose "error" member is a string counts as a failure: {"error":"x"} fails
    // with x, while {"error":3} is an ordinary value. Text that does not parse as JSON is no
    // failure either and comes back as a string.
    const ScriptResultCase cases[] = {
        {nullptr, QJsonValue(QJsonValue::Null), {}},
        {"null", QJsonValue(QJsonValue::Null), {}},
        {"2", QJsonValue(2), {}},
        {"true", QJsonValue(true), {}},
        {"\"text\"", QJsonValue(QStringLiteral("text")), {}},
        {"abc", QJsonValue(QStringLiteral("abc")), {}},           // not JSON: the raw text
        {"1, 2", QJsonValue(QStringLiteral("1, 2")), {}},         // two values are no JSON either
        {"{\"error\":\"x\"}", {}, QStringLiteral("x")},
        {"{\"error\":3}", QJsonObject{{QStringLiteral("error"), 3}}, {}},
        {"{}", QJsonObject{}, {}},
        {"[1,\"a\"]", QJsonArray{QJsonValue(1), QJsonValue(QStringLiteral("a"))}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "NULL");
        int calls = 0;
        std::optional<Platform::Result<QJsonValue>> outcome;
        // pass() turns the closure into the context pointer that the C callback receives as its
        // first argument.
        markdownJSCallback(MarkdownJSBox::pass([&](Platform::Result<QJsonValue> result) {
                               ++calls;
                               outcome = std::move(result);
                           }),
                           c.json);
        // Stops the test here if the closure did not run, since outcome would be empty and is
        // dereferenced below.
        ASSERT_EQ(calls, 1);
        if (c.error) {
            ASSERT_FALSE(outcome->has_value());
            EXPECT_EQ(outcome->error().domain, QStringLiteral("MarkdownPreview"));
            EXPECT_EQ(outcome->error().code, 1);
            EXPECT_EQ(outcome->error().description, *c.error);
        } else {
            ASSERT_TRUE(outcome->has_value());
            // The first star opens the optional, the second the result inside it.
            EXPECT_EQ(**outcome, *c.value);
        }
    }
    markdownJSCallback(nullptr, "1"); // a NULL context is ignored
}

TEST(MarkdownPreviewCallbackTests, DataCallbackCompletesWithBytesOnlyWhenThereAreSome)
{
    // The array has no terminating zero, so the length alone decides how much is read.
    const uint8_t bytes[] = {'%', 'P', 'D', 'F'};
    struct Case {
        const uint8_t* bytes;
        int64_t length;
        std::optional<QByteArray> expected;
    } const cases[] = {
        {bytes, 4, QByteArray("%PDF")},
        {bytes, 0, std::nullopt},
        {bytes, -1, std::nullopt},
        {nullptr, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        int calls = 0;
        // Starts out filled, so that an empty value at the end can only have come from the
        // callback.
        std::optional<QByteArray> received = QByteArray("unset");
        markdownDataCallback(MarkdownDataBox::pass([&](std::optional<QByteArray> data) {
                                 ++calls;
                                 received = std::move(data);
                             }),
                             c.bytes, c.length);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(received, c.expected);
    }
    markdownDataCallback(nullptr, bytes, 4);
}

// Open requests arrive through a virtual method, whereas changes, clicks and render completions go
// to function members that may be left unset.
class RecordingTarget : public MarkdownPreviewCallbackTarget {
public:
    QStringList opened;
    void receiveOpenRequest(const QString& url) override { opened.append(url); }
};

TEST(MarkdownPreviewCallbackTests, PaneCallbacksReachTheControllerOnlyWhereItListens)
{
    RecordingTarget target;
    // Nothing set: nothing happens.
    markdownChangeCallback(&target, "# Title");
    markdownClickCallback(&target, "Title");
    markdownUpdateCallback(&target);

    QStringList changes, clicks;
    target.onMarkdownChange = [&](const QString& text) { changes.append(text); };
    target.onSourceClick = [&](const QString& text) { clicks.append(text); };
    // The two escaped bytes are the UTF-8 form of í. The t that follows is no hex digit, so it
    // ends the escape.
    markdownChangeCallback(&target, "# T\xc3\xadtulo");
    markdownClickCallback(&target, "T\xc3\xadtulo");
    markdownChangeCallback(&target, nullptr);
    markdownChangeCallback(nullptr, "ignored");
    markdownOpenCallback(&target, "korvex://open?path=/a.md");
    markdownOpenCallback(&target, nullptr);
    markdownOpenCallback(nullptr, "file:///b.md");
    // The lists are compared whole, so a null text or a null target that got through would show up
    // as an extra entry.
    EXPECT_EQ(changes, QStringList{QStringLiteral("# Título")});
    EXPECT_EQ(clicks, QStringList{QStringLiteral("Título")});
    EXPECT_EQ(target.opened, QStringList{QStringLiteral("korvex://open?path=/a.md")});

    // The render completion runs once and is cleared before it runs, so it may
    // install the next one.
    int first = 0, second = 0;
    target.renderCompletion = [&] {
        ++first;
        target.renderCompletion = [&] { ++second; };
    };
    // Runs the outer closure, which installs the inner one. If the member were cleared after the
    // run instead of before it, the inner closure would be lost and the check two lines down would
    // fail.
    markdownUpdateCallback(&target);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(static_cast<bool>(target.renderCompletion));
    // The first of these two calls runs the inner closure and leaves the member empty, so the
    // second finds nothing to run and the count stays at 1.
    markdownUpdateCallback(&target);
    markdownUpdateCallback(&target);
    markdownUpdateCallback(nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(static_cast<bool>(target.renderCompletion));
}

} // namespace
