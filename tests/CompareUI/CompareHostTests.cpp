/*
 * Checks the object that bundles the services a comparison needs, together with the default
 * English texts and the error values. One fake plays the theme, localization, file and error roles
 * at once, and a separate one gives syntax tokens; the tests call them through the host and look
 * for their distinctive answers. The host shares ownership of its services, so they live as long
 * as it does. The text tests rely on a lookup that returns an unknown key unchanged, which makes a
 * missing entry visible.
 */
#include <CompareUI/CompareHost.h>
#include <CompareUI/DefaultCompareLocalization.h>
#include <CompareUI/CompareError.h>

#include <QSet>

#include <gtest/gtest.h>

namespace {

// One object serving every role, as a host may pass it.
class FakeServices final : public CompareThemeProviding,
                           public CompareLocalizing,
                           public CompareFileService,
                           public CompareErrorPresenting {
public:
    CompareTheme compareTheme() const override { return CompareTheme::dark(); }
    QString compareThemeChangeNotification() const override { return QStringLiteral("FakeThemeChanged"); }
    QString compareString(const QString& key) const override
    {
        // Translates a single key and echoes the others, so one lookup of each sort shows that the
        // host asks this object.
        return key == QStringLiteral("比對") ? QStringLiteral("Diff") : key;
    }
    Platform::Result<CompareFile> loadCompareFile(const QUrl& url) override
    {
        return std::unexpected(CompareError::readFailed(url.fileName()).error());
    }
    Platform::Result<CompareFile> saveCompareFile(const CompareFile& file, const QString&, CompareSaveConsent) override
    {
        return file;
    }
    bool canCompare(const QUrl& url) override { return url.fileName().endsWith(QStringLiteral(".txt")); }
    void chooseCompareFile(QWidget*, const std::optional<QUrl>&,
                           std::function<void(Platform::Result<QUrl>)> completion) override
    {
        // Runs the completion before returning, as if the user had cancelled at once, so the
        // caller can look at the result straight after the call.
        completion(Platform::failure(QStringLiteral("Cocoa"), CompareFileService::userCancelledCode, {}));
    }
    // mid(0, limit) returns at most limit entries, and fewer if the list is shorter.
    QList<QUrl> openCompareFiles(int limit) override { return urls.mid(0, limit); }
    QList<QUrl> recentCompareFiles(int) override { return {}; }
    void presentCompareError(const Platform::Error& error, QWidget*) override { presented.append(error.description); }

    QList<QUrl> urls;
    QStringList presented;
};

// A syntax service that only gives tokens: releasing a session falls back to
// doing nothing.
class TokensOnly final : public CompareSyntaxHighlighting {
public:
    std::vector<CompareSyntaxToken> compareTokens(const QString& text, const QString&, const QString&) override
    {
        // One token covers the whole text, counted in UTF-16 units: "int" gives {0, 3}. The other
        // two arguments have no influence.
        return {CompareSyntaxToken{UnitRange{0, text.size()}, QStringLiteral("keyword")}};
    }
};

std::shared_ptr<CompareHost> makeHost(const std::shared_ptr<FakeServices>& services,
                                      const std::shared_ptr<CompareSyntaxHighlighting>& syntax)
{
    // The same object fills four of the five places, so the host must cope with roles that share
    // one instance.
    return std::make_shared<CompareHost>(services, services, syntax, services, services);
}

} // namespace

TEST(CompareHost, RoutesEveryServiceToTheObjectsItWasGiven)
{
    auto services = std::make_shared<FakeServices>();
    services->urls = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))};
    const auto host = makeHost(services, std::make_shared<TokensOnly>());

    EXPECT_EQ(host->string(QStringLiteral("比對")), u"Diff");
    EXPECT_EQ(host->string(QStringLiteral("abc")), u"abc");
    EXPECT_TRUE(host->theme().compareTheme().isDark);
    EXPECT_EQ(host->theme().compareThemeChangeNotification(), u"FakeThemeChanged");
    // Two files are open, so a result of 1 shows that the limit reached the service.
    EXPECT_EQ(host->files().openCompareFiles(1).size(), 1);
    EXPECT_TRUE(host->files().canCompare(QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))));

    const auto loaded = host->files().loadCompareFile(QUrl::fromLocalFile(QStringLiteral("/tmp/gone.txt")));
    ASSERT_FALSE(loaded);
    // Passes the error from the file service on to the error service, as a caller would. The fake
    // keeps only its description, built from the file name without the folder.
    host->errors().presentCompareError(loaded.error(), nullptr);
    EXPECT_EQ(services->presented, QStringList{QStringLiteral("Could not read gone.txt.")});

    std::optional<Platform::Error> chosen;
    // A failing ASSERT inside the lambda leaves only the lambda. The optional therefore stays
    // empty in that case, and the check after the call stops the test itself.
    host->files().chooseCompareFile(nullptr, std::nullopt, [&](Platform::Result<QUrl> result) {
        ASSERT_FALSE(result);
        chosen = result.error();
    });
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(CompareFileService::isUserCancelled(*chosen));

    // TokensOnly does not override this, so the call lands in the base class and only has to
    // return without harm.
    host->syntax().releaseCompareSyntaxSession(QStringLiteral("compare-left"));
    const auto tokens = host->syntax().compareTokens(QStringLiteral("int"), QStringLiteral("c"),
                                                     QStringLiteral("compare-left"));
    EXPECT_EQ(tokens, (std::vector<CompareSyntaxToken>{{UnitRange{0, 3}, QStringLiteral("keyword")}}));
}

TEST(CompareHost, ReleasingTheHostReleasesItsServices)
{
    auto services = std::make_shared<FakeServices>();
    auto syntax = std::make_shared<TokensOnly>();
    const std::weak_ptr<FakeServices> weakServices = services;
    const std::weak_ptr<TokensOnly> weakSyntax = syntax;
    auto host = makeHost(services, syntax);
    services.reset();
    syntax.reset();
    // The local pointers are gone, so only the host can be keeping the services alive. Once it is
    // reset, both weak pointers must expire, which also rules out a reference cycle.
    EXPECT_FALSE(weakServices.expired());
    host.reset();
    EXPECT_TRUE(weakServices.expired());
    EXPECT_TRUE(weakSyntax.expired());
}

TEST(DefaultCompareLocalization, HoldsOneEnglishTextPerInterfaceKey)
{
    const auto& table = DefaultCompareLocalization::shared();
    EXPECT_EQ(DefaultCompareLocalization::keys().size(), 90);
    // A set drops duplicates, so an equal size proves that the keys are distinct. With 90 table
    // entries and a text found for each key in the loop below, the table holds exactly these keys
    // and no extra ones.
    EXPECT_EQ(QSet<QString>(DefaultCompareLocalization::keys().begin(), DefaultCompareLocalization::keys().end()).size(), 90);
    EXPECT_EQ(table->english().size(), 90);
    for (const QString& key : DefaultCompareLocalization::keys()) {
        const QString text = table->compareString(key);
        // A key without an entry comes back as itself, so equality here would mean a missing text.
        EXPECT_NE(text, key) << key.toStdString();
        EXPECT_FALSE(text.trimmed().isEmpty()) << key.toStdString();
    }
    // A second instance has the same table.
    EXPECT_EQ(DefaultCompareLocalization().english(), table->english());
}

TEST(DefaultCompareLocalization, GivenTextsAreExact)
{
    // The comparison is exact to the character: the %@ placeholders have to survive in the English
    // text, and "Ignoring: " keeps its trailing space.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"比對", u"Compare"},
        {u"新增比對…", u"New Comparison…"},
        {u"複製左 → 右", u"Copy Left → Right"},
        {u"複製右 → 左", u"Copy Right → Left"},
        {u"另存新檔…", u"Save As…"},
        {u"開啟左邊檔案…", u"Open Left File…"},
        {u"不儲存", u"Don't Save"},
        {u"沒有差異", u"No differences"},
        {u"移除", u"removed"},
        {u"插入", u"inserted"},
        {u"修改", u"changed"},
        {u"移除項目", u"Delete"},
        {u"新增項目", u"Insert"},
        {u"修改項目", u"Change"},
        {u"無差異", u"Identical"},
        {u"讀取失敗", u"Could not read the file"},
        {u"第 %@ / %@ 個差異", u"Difference %@ of %@"},
        {u"欄", u"Col"},
        {u"忽略：空白 · 換行", u"Ignoring whitespace · line endings"},
        {u"不忽略", u"Don't ignore"},
        {u"不忽略空白", u"Whitespace matters"},
        {u"僅前後空白", u"Leading/Trailing"},
        {u"全部空白", u"All whitespace"},
        {u"空白數量", u"Whitespace amount"},
        {u"大小寫", u"case"},
        {u"換行", u"line endings"},
        {u"忽略：", u"Ignoring: "},
        {u"忽略方式", u"Whitespace mode"},
        {u"尚未儲存的變更", u"Unsaved Changes"},
        {u"左邊或右邊的檔案有未儲存的變更。", u"The left or right file has unsaved changes."},
        {u"這個檔案有未儲存的變更。", u"This file has unsaved changes."},
        {u"已開啟的檔案", u"Open Files"},
        {u"最近開啟", u"Recent"},
        {u"沒有已開啟的檔案", u"No open files"},
        {u"無最近開啟檔案", u"No recent files"},
        {u"比對中…", u"Comparing…"},
        {u"選擇另一個檔案", u"Choose another file"},
        {u"關閉比對視窗", u"Close Comparison"},
    };
    // Keeps a pair from being added or dropped unnoticed.
    EXPECT_EQ(std::size(cases), 38u);
    for (const auto& [key, english] : cases)
        EXPECT_EQ(DefaultCompareLocalization::shared()->compareString(QString::fromUtf16(key)), QString::fromUtf16(english));
}

TEST(DefaultCompareLocalization, LookupIsExact)
{
    const auto& table = *DefaultCompareLocalization::shared();
    EXPECT_EQ(table.compareString(QStringLiteral("abc")), u"abc");
    // A leading space makes it a different key, since the lookup does not trim.
    EXPECT_EQ(table.compareString(QStringLiteral(" 比對")), u" 比對");
    // A null string is looked up like any other unknown key and gives an empty text.
    EXPECT_EQ(table.compareString(QString()), u"");
}

TEST(CompareError, DescriptionsAreEnglish)
{
    const std::pair<CompareError, const char*> cases[] = {
        {CompareError::fileTooLarge(QStringLiteral("big.log")), "big.log is larger than the 20 MB compare limit."},
        {CompareError::notText(QStringLiteral("a.png")), "a.png is not a plain-text file."},
        {CompareError::readFailed(QStringLiteral("a.txt")), "Could not read a.txt."},
        {CompareError::saveFailed(QStringLiteral("a.txt")), "Could not save a.txt."},
        {CompareError::staleAlignment(), "The comparison changed. Try again."},
    };
    // Codes follow the order of the cases, from 0 for fileTooLarge to 4 for staleAlignment, so the
    // rows must not be reordered and a new error has to go where its code falls.
    int code = 0;
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(description));
        const Platform::Error value = error.error();
        EXPECT_EQ(value.domain, u"CompareError");
        EXPECT_EQ(value.code, code++);
        EXPECT_EQ(value.description, QString::fromUtf8(description));
        // None of these errors may pass for the user having cancelled a file choice.
        EXPECT_FALSE(CompareFileService::isUserCancelled(value));
    }
}
