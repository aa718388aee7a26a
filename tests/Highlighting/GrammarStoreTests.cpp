/*
 * Runs GrammarStore against real files in a temporary folder, new for each test. The tests install
 * packs or write pack and record files by hand, then compare what the store answers with what is
 * on disk. Three questions are kept apart: whether a pack file exists (installedURL), whether the
 * record matches an entry (isCurrent), and whether the bytes hash to a given digest (loadableURL).
 * Only the last one vouches for the content.
 */
#include <Korvex/Highlighting/GrammarStore.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

GrammarPackEntry entry(const QString& file, std::optional<QString> sha = std::nullopt)
{
    GrammarPackEntry e;
    e.file = file;
    e.symbol = QStringLiteral("tree_sitter_x");
    e.sha256 = std::move(sha);
    return e;
}

// The QFile closes on return, so the bytes are on disk for the caller's next step. A failed
// assertion ends only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class GrammarStoreTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Two levels below the temporary folder, and no test creates them itself: the store has to
    // make its own folder.
    QString root() const { return m_dir.filePath(QStringLiteral("Grammars/v1")); }
};

TEST(GrammarStoreRecord, DecodesOnlyCompleteRecordsOfTheRightTypes)
{
    const auto record = GrammarStore::InstalledMetadata::decode(R"({"version": 3, "sha256": "ab", "file": "f.so", "x": 1})");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (GrammarStore::InstalledMetadata{3, "ab", "f.so"}));
    EXPECT_EQ(GrammarStore::InstalledMetadata::decode(record->encode()), record);

    // In turn: a missing field, a version given as a string, a fractional version, a numeric
    // digest, an array in place of an object, and text that is not JSON. Unknown keys, like "x"
    // above, do no harm.
    for (const char* broken : {R"({"version": 3, "sha256": "ab"})", R"({"version": "3", "sha256": "ab", "file": "f"})",
                               R"({"version": 3.5, "sha256": "ab", "file": "f"})",
                               R"({"version": 3, "sha256": 1, "file": "f"})", R"([1])", "not json"})
        EXPECT_FALSE(GrammarStore::InstalledMetadata::decode(broken).has_value()) << broken;
}

TEST_F(GrammarStoreTest, InstallWritesThePackUnderItsBareNameBesideItsRecord)
{
    GrammarStore store(root());
    const QByteArray bytes("pack bytes");
    // Only the last part of the entry's path names the stored file: "some/folder/libx.so" becomes
    // "libx.so" in the root.
    const auto url = store.install(bytes, entry("some/folder/libx.so"), 3);
    ASSERT_TRUE(url.has_value()) << url.error().description.toStdString();
    EXPECT_EQ(url->toLocalFile(), QDir(root()).filePath("libx.so"));
    EXPECT_EQ(readFile(url->toLocalFile()), bytes);
    const auto record = GrammarStore::InstalledMetadata::decode(readFile(url->toLocalFile() + ".meta.json"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (GrammarStore::InstalledMetadata{3, GrammarStore::sha256Hex(bytes), "libx.so"}));
    EXPECT_EQ(record->sha256.size(), 64);
    // An entry with another folder but the same bare name finds the same pack, so two entries that
    // differ only in their folder share one file.
    EXPECT_EQ(store.installedURL(entry("elsewhere/libx.so")), url);

    // A later install replaces both files.
    ASSERT_TRUE(store.install("other", entry("libx.so"), 4).has_value());
    EXPECT_EQ(readFile(url->toLocalFile()), QByteArray("other"));
    EXPECT_TRUE(store.isCurrent(entry("libx.so"), 4));
}

TEST_F(GrammarStoreTest, InstallOfAnEntryWithoutFileNameFailsAndWritesNothing)
{
    GrammarStore store(root());
    const auto url = store.install("x", entry(""), 1);
    ASSERT_FALSE(url.has_value());
    EXPECT_EQ(url.error().domain, "Korvex.GrammarStore");
    EXPECT_EQ(url.error().code, 1);
    EXPECT_EQ(url.error().description, "Invalid grammar file name");
    EXPECT_TRUE(QDir(root()).isEmpty());
    EXPECT_FALSE(store.installedURL(entry("")).has_value());
}

TEST_F(GrammarStoreTest, CurrentMeansTheRecordNamesTheVersionAndTheEntrysDigest)
{
    GrammarStore store(root());
    const QByteArray bytes("grammar");
    const QString digest = GrammarStore::sha256Hex(bytes);
    ASSERT_TRUE(store.install(bytes, entry("liby.so", digest), 3).has_value());

    // The version must always match. The digest is compared only when the entry has a non-empty
    // one, and the entry's spelling may be in upper case.
    struct Case {
        const char* name;
        std::optional<QString> sha;
        qint64 version;
        bool current;
    } cases[] = {
        {"same version and digest", digest, 3, true},
        {"another version", digest, 4, false},
        {"digest in upper case in the entry", digest.toUpper(), 3, true},
        {"another digest", QString(64, 'a'), 3, false},
        {"entry without digest", std::nullopt, 3, true},
        {"entry with an empty digest", QString(), 3, true},
        {"no digest, another version", std::nullopt, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.isCurrent(entry("liby.so", c.sha), c.version), c.current) << c.name;

    // A record edited to upper case no longer matches: it is compared as stored.
    const QString recordPath = QDir(root()).filePath("liby.so.meta.json");
    writeFile(recordPath, GrammarStore::InstalledMetadata{3, digest.toUpper(), "liby.so"}.encode());
    EXPECT_FALSE(store.isCurrent(entry("liby.so", digest), 3));
    // A record without "file" does not decode.
    writeFile(recordPath, QByteArray(R"({"version": 3, "sha256": ")") + digest.toLatin1() + "\"}");
    // The entry has no digest and the version fits, so a readable record would count as current
    // here, as in the table above; the answer is false only because decoding fails.
    EXPECT_FALSE(store.isCurrent(entry("liby.so"), 3));
}

TEST_F(GrammarStoreTest, PackAndRecordAreLookedForIndependently)
{
    GrammarStore store(root());
    // QFile creates no folders, so this write relies on the root existing as soon as the store is
    // constructed.
    writeFile(QDir(root()).filePath("lonely.so"), "x");
    EXPECT_TRUE(store.installedURL(entry("lonely.so")).has_value());
    EXPECT_FALSE(store.isCurrent(entry("lonely.so"), 1));

    writeFile(QDir(root()).filePath("ghost.so.meta.json"), GrammarStore::InstalledMetadata{1, "ab", "ghost.so"}.encode());
    EXPECT_FALSE(store.installedURL(entry("ghost.so")).has_value());
    // True without any pack on disk: isCurrent reads only the record. Whoever needs the file as
    // well has to ask installedURL too.
    EXPECT_TRUE(store.isCurrent(entry("ghost.so"), 1));
}

TEST_F(GrammarStoreTest, OverrideDirectoryIsCreatedOnReadAndServesEveryOperation)
{
    GrammarStore store(root());
    const QString other = m_dir.filePath("override/deeper");
    GrammarStore::setOverrideDirectory(other);
    EXPECT_EQ(store.directory(), other);
    EXPECT_TRUE(QFileInfo(other).isDir());
    const auto url = store.install("x", entry("libz.so"), 1);
    // The override is static and applies to every store in the process. It is cleared before the
    // next ASSERT, which could leave the test early and carry the override into later tests.
    GrammarStore::setOverrideDirectory(std::nullopt);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toLocalFile(), QDir(other).filePath("libz.so"));
    // Back in its own root the store finds nothing, which shows that the installation went to the
    // override folder alone.
    EXPECT_FALSE(store.installedURL(entry("libz.so")).has_value());
}

TEST_F(GrammarStoreTest, LoadableCopyOnlyForBytesThatHashToTheExpectedDigest)
{
    GrammarStore store(root());
    const QByteArray first("first build"), second("second build");
    ASSERT_TRUE(store.install(first, entry("libw.so"), 1).has_value());

    // An empty digest is refused here, while isCurrent accepts an entry without one: nothing is
    // handed out for loading unless there is a digest to check it against.
    EXPECT_FALSE(store.loadableURL(entry("libw.so"), QString()).has_value());
    EXPECT_FALSE(store.loadableURL(entry("libw.so"), GrammarStore::sha256Hex(second)).has_value());
    EXPECT_FALSE(store.loadableURL(entry("missing.so"), GrammarStore::sha256Hex(first)).has_value());

    const auto one = store.loadableURL(entry("libw.so"), GrammarStore::sha256Hex(first).toUpper());
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(readFile(one->toLocalFile()), first);
    // Asking again for the same bytes, now with the digest in lower case, gives the same URL;
    // neither the repeat nor the spelling makes another name.
    EXPECT_EQ(store.loadableURL(entry("libw.so"), GrammarStore::sha256Hex(first)), one);

    // A replaced pack is handed out under another name, so a loader holding the
    // first library by path cannot answer with it.
    ASSERT_TRUE(store.install(second, entry("libw.so"), 2).has_value());
    const auto two = store.loadableURL(entry("libw.so"), GrammarStore::sha256Hex(second));
    ASSERT_TRUE(two.has_value());
    EXPECT_NE(*two, *one);
    // The name carries the version of the installation, here 2, so it differs from the copy made
    // for version 1.
    EXPECT_TRUE(two->fileName().contains(".v2-"));
    EXPECT_EQ(readFile(two->toLocalFile()), second);

    // Bytes swapped behind the record are refused.
    writeFile(QDir(root()).filePath("libw.so"), "tampered");
    // The record still holds the digest asked for, so the refusal can only come from hashing the
    // file's present bytes.
    EXPECT_FALSE(store.loadableURL(entry("libw.so"), GrammarStore::sha256Hex(second)).has_value());
}

} // namespace
