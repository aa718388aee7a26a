/*
 * Checks the decision whether the web engine may start, first as a plain rule over three facts,
 * then as those facts are read from the environment and the disk, and last through a preview
 * controller that must show the reason in place of a pane. A global test environment sets a helper
 * path without a file behind it before the first test runs. The second test overrides variables
 * for short scopes and puts them back, because the last test needs that missing helper still in
 * force.
 */
#include <tests/support/EventWait.h>
// When the preview's web engine cannot start in the process (root without its
// sandbox switch, its helper program missing), no pane is ever made, so nothing
// of the engine runs and ends the program, and the preview says why instead.
// This program is such a process: its helper path points at nothing.

#include <Korvex/MarkdownPreview/MarkdownKitLoader.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewSparePane.h>
#include <Korvex/MarkdownPreview/WebEngineReadiness.h>

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace {

constexpr int waitLimitMs = eventWaitLimitMs; // a guard against hanging; nothing is timed

// Sets or removes an environment variable for one scope.
class EnvironmentValue {
public:
    // The old value is read in the initializer list, before set() overwrites it. An unset variable
    // is kept as nullopt, not as an empty array, because for a variable whose mere presence counts
    // the two mean different things.
    EnvironmentValue(const char* name, std::optional<QByteArray> value)
        : m_name(name)
        , m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~EnvironmentValue() { set(m_saved); }

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    // The pointer is kept, not a copy of the text, so the name must outlive the object; string
    // literals do.
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

// The folder is real but the file named in it is not created, so the path is well formed and still
// finds nothing.
class MissingHelper : public ::testing::Environment {
public:
    void SetUp() override { qputenv("QTWEBENGINEPROCESS_PATH", m_folder.filePath("QtWebEngineProcess").toUtf8()); }

private:
    QTemporaryDir m_folder;
};

// The variable exists for its initializer: it registers the environment before main() runs, and
// googletest then owns the object and calls SetUp() ahead of the first test.
const auto* const missingHelper = ::testing::AddGlobalTestEnvironment(new MissingHelper);

TEST(WebEngineReadinessTest, RefusesOnlyWhereTheEngineWouldEndTheProcess)
{
    // No row has both reasons at once (privileged without the switch, and no helper), so the table
    // leaves open which of them is named first.
    const struct {
        bool privileged;
        bool sandboxSwitch;
        bool helperFound;
        const char* whatToSet; // nullptr: the engine may start
    } cases[] = {
        {false, false, true, nullptr},
        {true, true, true, nullptr},
        {false, true, true, nullptr},
        {true, false, true, "QTWEBENGINE_DISABLE_SANDBOX=1"},
        {false, false, false, "QTWEBENGINEPROCESS_PATH"},
        {true, true, false, "QTWEBENGINEPROCESS_PATH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "privileged=" << c.privileged << " switch=" << c.sandboxSwitch
                                        << " helper=" << c.helperFound);
        // The facts are passed by position and are all bools, so swapping two of them would still
        // compile and quietly test another case.
        const std::optional<QString> refusal =
            WebEngineReadiness::refusal({c.privileged, c.sandboxSwitch, c.helperFound});
        if (!c.whatToSet) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->contains(QLatin1String(c.whatToSet))) << refusal->toStdString();
        EXPECT_FALSE(refusal->contains(u'\n'));
    }
}

TEST(WebEngineReadinessTest, ReadsTheSandboxSwitchAndTheHelperAsTheEngineDoes)
{
    // The last row shows that the flag is matched as a whole word: "--no-sandboxing" begins with
    // "--no-sandbox" but does not count.
    const struct {
        std::optional<QByteArray> disableSandbox;
        std::optional<QByteArray> chromiumFlags;
        bool expected;
    } switches[] = {
        {std::nullopt, std::nullopt, false},
        {QByteArray("1"), std::nullopt, true},
        // The engine asks only whether the variable is there.
        {QByteArray(""), std::nullopt, true},
        {std::nullopt, QByteArray("--disable-gpu --no-sandbox"), true},
        {std::nullopt, QByteArray("--no-sandboxing"), false},
    };
    for (const auto& c : switches) {
        // Both variables are set in each round, nullopt meaning removed, so a value inherited from
        // the shell that runs the tests cannot change a row's result.
        const EnvironmentValue disable("QTWEBENGINE_DISABLE_SANDBOX", c.disableSandbox);
        const EnvironmentValue flags("QTWEBENGINE_CHROMIUM_FLAGS", c.chromiumFlags);
        // The expected value changes within one process, so the facts must be read afresh on each
        // call and not remembered from the first.
        EXPECT_EQ(WebEngineReadiness::currentFacts().sandboxSwitch, c.expected)
            << c.disableSandbox.value_or("(unset)").constData() << " | " << c.chromiumFlags.value_or("(unset)").constData();
    }
    EXPECT_EQ(WebEngineReadiness::currentFacts().privilegedUser, ::geteuid() == 0);

    // A helper named by the variable is looked for there and nowhere else.
    QTemporaryDir folder;
    const QString helper = folder.filePath("QtWebEngineProcess");
    {
        const EnvironmentValue path("QTWEBENGINEPROCESS_PATH", helper.toUtf8());
        // The folder is there but the file is not yet; creating an empty file is then enough for
        // the helper to count as found.
        EXPECT_FALSE(WebEngineReadiness::currentFacts().helperFound);
        QFile file(helper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_TRUE(WebEngineReadiness::currentFacts().helperFound);
    }
}

TEST(WebEngineReadinessTest, APreviewThatCannotStartSaysWhyAndTheRestGoesOn)
{
    // Stops the test here if the helper is found after all, since the steps below rely on the
    // engine being refused.
    ASSERT_TRUE(WebEngineReadiness::refusal());
    EXPECT_FALSE(MarkdownKitLoader::api());

    MarkdownPreviewSparePane& spares = MarkdownPreviewSparePane::shared();
    MarkdownPreviewSparePane::Claim claim = spares.claim(false);
    EXPECT_EQ(spares.spareForTesting(), nullptr);
    claim.reset();

    MarkdownPreviewController controller;
    controller.resize(600, 400);
    controller.show();
    // Shared with the callback, so the flag stays alive if the wait gives up and the callback
    // comes later.
    auto done = std::make_shared<bool>(false);
    MarkdownRenderRequest request;
    request.markdown = QStringLiteral("# Title");
    controller.render(request, [done] { *done = true; });
    // The callback must come even though nothing was rendered, or a caller waiting for the end of
    // a render would hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, waitLimitMs));
    EXPECT_EQ(controller.handle(), nullptr);

    const QLabel* notice = controller.refusalNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->geometry(), controller.rect());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("QTWEBENGINEPROCESS_PATH"))) << notice->text().toStdString();

    // The optional tells whether an answer came at all, the Result inside it whether that answer
    // is a failure.
    auto answer = std::make_shared<std::optional<Platform::Result<QJsonValue>>>();
    controller.evaluateJavaScriptForTesting(QStringLiteral("1"), [answer](Platform::Result<QJsonValue> r) { *answer = r; });
    // Checked without waiting: with no pane to ask, the failure must be delivered before the call
    // returns.
    ASSERT_TRUE(answer->has_value());
    EXPECT_FALSE(answer->value());
}

} // namespace
