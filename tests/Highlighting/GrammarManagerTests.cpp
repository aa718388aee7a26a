/*
 * Takes one grammar pack from a loopback HTTP server through GrammarManager into a scratch store
 * and a loader, and checks what the manager reports on the way. The fixture sets the base URL and
 * registers an observer before it builds a manager; a test then scripts the server's replies,
 * starts a preparation and runs the Qt event loop. A preparation that runs posts one status for
 * "sql" at its start and one at its end, so the tests wait for pairs of statuses. Failed and
 * cancelled preparations must also leave the regular-expression colouring working.
 */
#include <tests/support/EventWait.h>
#include "LoopbackServer.h"

#include <Korvex/Highlighting/DynamicGrammarLoader.h>
#include <Korvex/Highlighting/GrammarCatalog.h>
#include <Korvex/Highlighting/GrammarManager.h>
#include <Korvex/Highlighting/GrammarStore.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>

#include <Platform/Foundation/NotificationCenter.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString sqlFile = QStringLiteral("libtree-sitter-sql.so");

// Gives empty bytes when the pack cannot be opened. SetUp makes that a fatal failure, so no test
// body runs with an empty pack.
QByteArray sqlPackBytes()
{
    QFile file(QDir(GrammarCatalog::bundledPackDirectory()).filePath(sqlFile));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until `done` holds; a generous cap only keeps a broken
// test from hanging.
template <typename Predicate>
bool spinUntil(Predicate done)
{
    QDeadlineTimer deadline(eventWaitLimitMs);
    // The 20 ms limit a single round of event handling, so the predicate is asked again even while
    // events keep coming in.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so that a condition met in the last round before the
    // deadline still counts.
    return done();
}

struct Status {
    bool installed, changed, cancelled;
    friend bool operator==(const Status&, const Status&) = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the three flags when a comparison
// fails, instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Status& s)
{
    return out << "{installed " << s.installed << ", changed " << s.changed << ", cancelled " << s.cancelled << "}";
}

// A manager over a catalog that lists "sql" with the digest of the real pack,
// a store in a scratch folder and a loader of its own, downloading from a
// loopback server.
class GrammarManagerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The variable belongs to the whole process: it is set before the first manager is built,
        // and TearDown unsets it so that later tests do not see it.
        qputenv("KORVEX_GRAMMAR_BASE_URL", m_server.baseURL().toUtf8());
        m_pack = sqlPackBytes();
        ASSERT_FALSE(m_pack.isEmpty()) << "the sql pack is built with the tests";
        // The callback captures `this`, so the token has to be given back in TearDown, before the
        // fixture and its m_statuses are destroyed.
        m_token = Platform::NotificationCenter::defaultCenter().addObserver(
            GrammarManager::statusChangedNotification, nullptr, [this](const Platform::Notification& note) {
                if (note.userInfo.value("language").toString() == "sql")
                    m_statuses.push_back({note.userInfo.value("installed").toBool(),
                                          note.userInfo.value("changed").toBool(),
                                          note.userInfo.value("cancelled").toBool()});
            });
        makeManager(GrammarStore::sha256Hex(m_pack));
    }
    void TearDown() override
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_token);
        qunsetenv("KORVEX_GRAMMAR_BASE_URL");
    }

    void makeManager(std::optional<QString> digest)
    {
        GrammarManifest manifest;
        manifest.version = 2;
        GrammarPackEntry entry;
        // The folder part does not reach the server or the store: the tests expect the request at
        // "/libtree-sitter-sql.so" and the stored file directly in the store's folder.
        entry.file = "packs/" + sqlFile;
        entry.symbol = "tree_sitter_sql";
        entry.sha256 = std::move(digest);
        manifest.languages.insert("sql", entry);
        // The manager was built on references to the old catalog and store, so it goes before the
        // assignments below destroy them.
        m_manager.reset();
        m_catalog = std::make_unique<GrammarCatalog>(manifest, QString());
        m_store = std::make_unique<GrammarStore>(m_dir.filePath("store"));
        m_manager = std::make_unique<GrammarManager>(*m_catalog, *m_store, m_loader);
        // The loopback server speaks plain HTTP; without this every download would end with
        // "Grammar downloads require HTTPS", as one of the failure cases shows.
        m_manager->transportForTesting().allowPlainHTTPForTesting(true);
        m_manager->downloadsEnabled = true;
    }

    // Prepares "sql" and waits for the end of the preparation.
    Status prepareAndWait(bool force = false)
    {
        // Counting from the present length lets a test call this repeatedly: with 2 statuses
        // already recorded, the next call waits for 4.
        const size_t before = m_statuses.size();
        m_manager->prepare("sql", force);
        spinUntil([&] { return m_statuses.size() >= before + 2; });
        // On a timeout the result is a combination that no test expects, so the caller's
        // comparison fails instead of passing on an older status.
        return m_statuses.size() >= before + 2 ? m_statuses.back() : Status{true, true, true};
    }

    void expectRegexLayerStillColours()
    {
        const auto pass = SyntaxHighlighter::highlight("SELECT name FROM t -- note", "sql",
                                                       {{"keyword", "#ff0000"}, {"comment", "#00ff00"}});
        ASSERT_TRUE(pass.has_value());
        EXPECT_FALSE(pass->runs.empty());
    }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
    QByteArray m_pack;
    // Declared before the manager and so destroyed after it. makeManager does not replace it, so
    // one loader serves every manager the fixture builds.
    DynamicGrammarLoader m_loader;
    std::unique_ptr<GrammarCatalog> m_catalog;
    std::unique_ptr<GrammarStore> m_store;
    std::unique_ptr<GrammarManager> m_manager;
    std::vector<Status> m_statuses;
    Platform::NotificationCenter::Token m_token = 0;
};

TEST_F(GrammarManagerTest, WithDownloadsOffNothingIsFetchedOrPosted)
{
    m_manager->downloadsEnabled = false;
    EXPECT_EQ(m_manager->state("sql"), GrammarState::available);
    EXPECT_EQ(m_manager->language("sql"), nullptr);
    // Forcing must not override the switch: the request is dropped even though the pack is listed
    // and not installed.
    m_manager->prepare("sql", true);
    m_manager->drainForTesting();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_statuses.empty());
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_EQ(m_manager->state("unlisted"), std::nullopt);
    EXPECT_EQ(m_manager->language("unlisted"), nullptr);
}

TEST_F(GrammarManagerTest, SuccessfulDownloadInstallsVerifiesAndLoadsThePack)
{
    m_server.serve("/" + sqlFile, {m_pack, LoopbackServer::Mode::withoutLength});
    EXPECT_EQ(prepareAndWait(), (Status{true, true, false}));
    ASSERT_EQ(m_statuses.size(), 2u);
    EXPECT_EQ(m_statuses.front(), (Status{false, false, false}));
    // The order counts: the server's manifest is asked for before the pack. This test registers no
    // reply for the manifest, and the installation must succeed all the same.
    EXPECT_EQ(m_server.requests(), (QStringList{"/manifest.json", "/" + sqlFile}));
    EXPECT_EQ(m_manager->state("sql"), GrammarState::installed);
    EXPECT_EQ(m_manager->progress("sql"), std::nullopt);
    // 2 is the version makeManager gives the bundled manifest; the store's record has to carry it
    // along with the digest.
    EXPECT_TRUE(m_store->isCurrent(*m_catalog->entry("sql"), 2));
    EXPECT_NE(m_manager->language("sql"), nullptr);
    // The pack is loaded from its digest-named copy, not from the stored file.
    EXPECT_TRUE(m_loader.loadedLanguageIDs().contains("sql"));

    // Current now: the next forced preparation downloads nothing.
    EXPECT_EQ(prepareAndWait(true), (Status{true, false, false}));
    EXPECT_EQ(m_server.requests().count("/" + sqlFile), 1);
}

TEST_F(GrammarManagerTest, FailedPreparationsLeaveTheRegexLayer)
{
    struct Case {
        const char* name;
        // Takes the fixture as a parameter so that the steps run later, inside the loop. The
        // fixture's members are public for this: protected ones could not be reached through a
        // reference to the base class from a test body.
        std::function<void(GrammarManagerTest&)> arrange;
        QString errorStart;
    } cases[] = {
        {"corrupt file",
         [](GrammarManagerTest& t) { t.m_server.serve("/" + sqlFile, {t.m_pack.left(t.m_pack.size() / 3)}); },
         "sha mismatch expected=" + GrammarStore::sha256Hex(sqlPackBytes()) + " actual="},
        {"error page", [](GrammarManagerTest&) {}, "sha mismatch expected="},
        {"transfer beyond its time limit",
         [](GrammarManagerTest& t) {
             t.m_server.serve("/" + sqlFile, {t.m_pack, LoopbackServer::Mode::stall});
             t.m_manager->transportForTesting().setTransferLimitForTesting(200);
         },
         "The request timed out."},
        {"plain HTTP outside tests",
         [](GrammarManagerTest& t) { t.m_manager->transportForTesting().allowPlainHTTPForTesting(false); },
         "Grammar downloads require HTTPS"},
        {"no digest in the bundled manifest", [](GrammarManagerTest& t) { t.makeManager(std::nullopt); },
         "manifest missing sha or base URL"},
        // Last: the server stays closed.
        {"server gone", [](GrammarManagerTest& t) { t.m_server.close(); }, "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(GrammarStore::sha256Hex(m_pack));
        // Runs after the manager is rebuilt, since its transport settings must land on the manager
        // under test. The case without a digest rebuilds the manager once more from here.
        c.arrange(*this);
        EXPECT_EQ(prepareAndWait(true), (Status{false, false, false}));
        EXPECT_TRUE(m_manager->lastError().startsWith(c.errorStart)) << m_manager->lastError().toStdString();
        EXPECT_EQ(m_manager->state("sql"), GrammarState::failed);
        // All cases share one store folder, so a pack wrongly written by one case would show up
        // here and in the cases after it.
        EXPECT_FALSE(m_store->installedURL(*m_catalog->entry("sql")).has_value());
        EXPECT_EQ(m_manager->language("sql"), nullptr);
        expectRegexLayerStillColours();
    }
}

TEST_F(GrammarManagerTest, CancelledDownloadEndsAvailableAndNotFailed)
{
    m_server.serve("/" + sqlFile, {m_pack, LoopbackServer::Mode::stall});
    m_manager->prepare("sql", false);
    // Waits until the pack itself is requested, so that the cancellation meets the stalled
    // transfer and not the manifest request before it.
    ASSERT_TRUE(spinUntil([&] { return m_server.requests().contains("/" + sqlFile); }));
    EXPECT_EQ(m_manager->state("sql"), GrammarState::downloading);
    EXPECT_TRUE(m_manager->progress("sql").has_value());
    m_manager->cancel("sql");
    ASSERT_TRUE(spinUntil([&] { return m_statuses.size() >= 2; }));
    EXPECT_EQ(m_statuses.back(), (Status{false, false, true}));
    EXPECT_EQ(m_manager->state("sql"), GrammarState::available);
    EXPECT_EQ(m_manager->language("sql"), nullptr);
    expectRegexLayerStillColours();
}

TEST_F(GrammarManagerTest, ServerManifestCannotVouchForAnotherPack)
{
    // The server names another file with its own digest; the bundled digest
    // still decides, so the bundled entry's pack is fetched and checked.
    GrammarManifest remote;
    remote.version = 9;
    GrammarPackEntry evil;
    evil.file = "evil.so";
    evil.symbol = "tree_sitter_sql";
    // This digest matches the bytes served at "/evil.so", and version 9 is above the bundled 2, so
    // the remote entry is consistent in itself. Only a check against the bundled entry can turn it
    // down.
    evil.sha256 = GrammarStore::sha256Hex("evil");
    remote.languages.insert("sql", evil);
    m_server.serve("/manifest.json", {remote.encode()});
    m_server.serve("/evil.so", {"evil"});
    m_server.serve("/" + sqlFile, {m_pack});
    EXPECT_EQ(prepareAndWait(), (Status{true, true, false}));
    EXPECT_FALSE(m_server.requests().contains("/evil.so"));
    EXPECT_NE(m_manager->language("sql"), nullptr);
}

TEST_F(GrammarManagerTest, InFlightAndRecentPreparationsAreNotRepeated)
{
    // Ten bytes cannot match the digest, so this preparation fails and leaves the later ones
    // something to fetch.
    m_server.serve("/" + sqlFile, {m_pack.left(10)});
    m_manager->prepare("sql", false);
    m_manager->prepare("sql", true); // in flight: refused even when forced
    ASSERT_TRUE(spinUntil([&] { return m_statuses.size() >= 2; }));
    // Gives a third status, had the refused call caused one, the chance to arrive before the count
    // is checked.
    m_manager->drainForTesting();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_statuses.size(), 2u);
    m_manager->prepare("sql", false); // within a minute of the last start
    m_manager->drainForTesting();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_statuses.size(), 2u);
    EXPECT_EQ(prepareAndWait(true).installed, false);
    // One fetch from the first preparation and one from the last; the two refused calls in between
    // add none.
    EXPECT_EQ(m_server.requests().count("/" + sqlFile), 2);
    // The server's manifest is fetched again only by a forced preparation.
    EXPECT_EQ(m_server.requests().count("/manifest.json"), 2);
}

TEST_F(GrammarManagerTest, StoredPackThatNoLongerHashesRightIsNotLoaded)
{
    m_server.serve("/" + sqlFile, {m_pack});
    ASSERT_EQ(prepareAndWait(), (Status{true, true, false}));
    // A new run (a new manager and loader) finds the stored bytes changed.
    QFile file(QDir(m_dir.filePath("store")).filePath(sqlFile));
    // WriteOnly truncates the file, so the new text replaces the whole pack while the record
    // beside it still holds the old digest.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tampered");
    file.close();
    DynamicGrammarLoader freshLoader;
    GrammarManager fresh(*m_catalog, *m_store, freshLoader);
    // The state still says installed, because the changed bytes are noticed only when the language
    // is asked for. An installed state is therefore no promise that language() returns something.
    EXPECT_EQ(fresh.state("sql"), GrammarState::installed);
    EXPECT_EQ(fresh.language("sql"), nullptr);
    EXPECT_TRUE(freshLoader.loadedLanguageIDs().isEmpty());
}

} // namespace
