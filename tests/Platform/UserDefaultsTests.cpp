/*
 * Tests UserDefaults against real settings files in a temporary folder. Values set by the program
 * go to the file at once and are checked by parsing it separately, while registered defaults lie
 * beneath them and answer when nothing usable is stored. The tests cover type conversion, damaged,
 * oversized and unreadable files, change signals, and the shared standard object, whose file can
 * be overridden. That override is static state, so the test that uses it has to reset it.
 */
#include <Platform/Foundation/UserDefaults.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

using Platform::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // Declared before file, whose initial value is built from it.
    QTemporaryDir dir;
    QString file = dir.filePath("Korvex/settings.json");

    // A failed ASSERT_TRUE here leaves only this helper; the calling test records the failure and
    // goes on.
    void writeRaw(const QByteArray& bytes)
    {
        QDir().mkpath(dir.filePath("Korvex"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Gives an empty object for a missing or unparsable file as well, so a comparison with a
    // non-empty object also proves that the file is there.
    QJsonObject onDisk() const
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

TEST_F(UserDefaultsTest, ValuesKeepTheirTypeThroughTheFile)
{
    // The length is given because the data starts with a zero byte, where a C string would end.
    const QByteArray bytes("\x00\xff binary\n", 10);
    const QUrl url = QUrl::fromLocalFile("/tmp/a folder/ü.txt");
    // 2^62 + 1 needs more digits than a double holds, so a detour through double would lose the
    // final 1.
    const qint64 big = (qint64(1) << 62) + 1;
    {
        UserDefaults defaults(file);
        defaults.setBool("flag", true);
        defaults.setInteger("count", 42);
        defaults.setInteger("big", big);
        defaults.setDouble("ratio", 0.1);
        defaults.setString("name", "名稱");
        defaults.setData("blob", bytes);
        defaults.setUrl("place", url);
        defaults.set("list", QJsonArray{1, "two", false});
        defaults.set("dict", QJsonObject{{"k", "v"}});
    }
    const QJsonObject raw = onDisk();
    EXPECT_TRUE(raw.value("flag").isBool());
    EXPECT_TRUE(raw.value("count").isDouble());
    // JSON has no type for bytes, so they are stored as an object with Base64 text under "$data".
    EXPECT_EQ(raw.value("blob").toObject().value("$data").toString(), QString::fromLatin1(bytes.toBase64()));
    EXPECT_TRUE(raw.value("place").isString());

    // A second object on the same file, so these values come from disk and not from the first
    // object's memory.
    UserDefaults reread(file);
    EXPECT_TRUE(reread.object("flag").isBool());
    EXPECT_TRUE(reread.boolValue("flag"));
    EXPECT_EQ(reread.integer("count"), 42);
    EXPECT_EQ(reread.integer("big"), big);
    EXPECT_DOUBLE_EQ(reread.doubleValue("ratio"), 0.1);
    EXPECT_EQ(reread.string("name"), QString("名稱"));
    EXPECT_EQ(reread.data("blob"), bytes);
    EXPECT_EQ(reread.url("place"), url);
    EXPECT_EQ(reread.array("list"), (QJsonArray{1, "two", false}));
    EXPECT_EQ(reread.dictionary("dict"), (QJsonObject{{"k", "v"}}));
    // Numbers and booleans can be read as strings, true becoming "1". A missing key, or a value
    // that does not fit the asked type, gives an empty result.
    EXPECT_EQ(reread.string("count"), QString("42"));
    EXPECT_EQ(reread.string("flag"), QString("1"));
    EXPECT_FALSE(reread.string("missing"));
    EXPECT_FALSE(reread.data("name"));
    EXPECT_FALSE(reread.url("count"));
}

TEST_F(UserDefaultsTest, RegisteredValuesAreReadButNeverWritten)
{
    UserDefaults defaults(file);
    defaults.registerDefaults({{"ShowLineNumbers", true}, {"FontSize", 13}, {"Theme", "dark"}});
    EXPECT_TRUE(defaults.boolValue("ShowLineNumbers"));
    EXPECT_EQ(defaults.integer("FontSize"), 13);
    EXPECT_FALSE(defaults.hasStoredValue("FontSize"));
    EXPECT_FALSE(QFile::exists(file));

    defaults.setInteger("FontSize", 15);
    defaults.setString("Other", "x");
    EXPECT_EQ(defaults.integer("FontSize"), 15);
    // The registered ShowLineNumbers and Theme are absent from the file, even after other values
    // were saved.
    EXPECT_EQ(onDisk(), (QJsonObject{{"FontSize", 15}, {"Other", "x"}}));

    defaults.removeObject("FontSize");
    // Removing the stored 15 uncovers the registered 13 again.
    EXPECT_EQ(defaults.integer("FontSize"), 13);
    EXPECT_EQ(onDisk(), (QJsonObject{{"Other", "x"}}));
}

// What a hand-edited or older file may hold where the program registered a bool
// or a number.
TEST_F(UserDefaultsTest, StoredValuesOfAnotherTypeConvertOrFallBackToRegistered)
{
    // One stored value is read as a bool, an integer and a double, and each reading decides for
    // itself whether to convert or fall back. "yes" is a bool but no number, so the numbers stay 7
    // and 2.5. " 12 " is trimmed, and fractions are cut towards zero: -3.9 reads as -3. An empty
    // string is false as a bool, yet leaves the registered numbers in place, and null, arrays and
    // objects fall back throughout.
    struct Case {
        QJsonValue stored;
        bool expectedBool;     // registered: true
        qint64 expectedInt;    // registered: 7
        double expectedDouble; // registered: 2.5
    } cases[] = {
        {QJsonValue("yes"), true, 7, 2.5},
        {QJsonValue("no"), false, 7, 2.5},
        {QJsonValue("0"), false, 0, 0.0},
        {QJsonValue(" 12 "), true, 12, 12.0},
        {QJsonValue("3.75"), true, 3, 3.75},
        {QJsonValue(""), false, 7, 2.5},
        {QJsonValue("maybe"), true, 7, 2.5},
        {QJsonValue(0), false, 0, 0.0},
        {QJsonValue(-3.9), true, -3, -3.9},
        {QJsonValue(false), false, 0, 0.0},
        {QJsonValue(QJsonArray{1}), true, 7, 2.5},
        {QJsonValue(QJsonObject{{"a", 1}}), true, 7, 2.5},
        {QJsonValue(QJsonValue::Null), true, 7, 2.5},
    };
    for (const Case& c : cases) {
        writeRaw(QJsonDocument(QJsonObject{{"b", c.stored}, {"i", c.stored}, {"d", c.stored}}).toJson());
        UserDefaults defaults(file);
        defaults.registerDefaults({{"b", true}, {"i", 7}, {"d", 2.5}});
        // Wrapped in an array because a QJsonDocument holds an array or an object, not a bare
        // value.
        const QByteArray label = QJsonDocument(QJsonArray{c.stored}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(defaults.boolValue("b"), c.expectedBool) << label.constData();
        EXPECT_EQ(defaults.integer("i"), c.expectedInt) << label.constData();
        EXPECT_DOUBLE_EQ(defaults.doubleValue("d"), c.expectedDouble) << label.constData();
        EXPECT_EQ(defaults.object("b"), c.stored) << "object() gives the raw stored value";
    }
    // With nothing stored and nothing registered, the readers give false and 0, and object() gives
    // undefined.
    UserDefaults empty(dir.filePath("none.json"));
    EXPECT_FALSE(empty.boolValue("b"));
    EXPECT_EQ(empty.integer("i"), 0);
    EXPECT_TRUE(empty.object("b").isUndefined());
}

TEST_F(UserDefaultsTest, CorruptFileIsMovedAsideAndDefaultsApply)
{
    // Cut-off JSON, an array, an empty file and a bare string: the top level must be an object to
    // count as settings.
    const QByteArray damaged[] = {"{\"FontSize\": 20,", "[1, 2]", "", "\"text\""};
    int index = 0;
    for (const QByteArray& bytes : damaged) {
        writeRaw(bytes);
        UserDefaults defaults(file);
        defaults.registerDefaults({{"FontSize", 13}});
        EXPECT_EQ(defaults.integer("FontSize"), 13) << bytes.constData();
        EXPECT_FALSE(QFile::exists(file));
        // Earlier copies are not overwritten: the four rounds leave .bad, .bad.1, .bad.2 and
        // .bad.3.
        const QString aside = index == 0 ? file + ".bad" : file + ".bad." + QString::number(index);
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << qPrintable(aside);
        EXPECT_EQ(kept.readAll(), bytes);

        defaults.setInteger("FontSize", 16);
        // Saving works again after the move and starts a new file, with nothing taken over from
        // the damaged one.
        EXPECT_EQ(onDisk(), (QJsonObject{{"FontSize", 16}}));
        ++index;
    }
}

// Too large to be settings: renamed aside unread, never copied or parsed.
TEST_F(UserDefaultsTest, OversizedFileIsRenamedAside)
{
    writeRaw("{}");
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(QFile::resize(file, UserDefaults::maximumFileSize + 1));
    UserDefaults defaults(file);
    defaults.registerDefaults({{"FontSize", 13}});
    EXPECT_EQ(defaults.integer("FontSize"), 13);
    EXPECT_EQ(QFileInfo(file + ".bad").size(), UserDefaults::maximumFileSize + 1);
    defaults.setInteger("FontSize", 16);
    EXPECT_EQ(onDisk(), (QJsonObject{{"FontSize", 16}}));
}

TEST_F(UserDefaultsTest, UnreadableFileIsNeverOverwritten)
{
    // A folder where the file should be: it exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(file));
    UserDefaults defaults(file);
    defaults.setBool("flag", true);
    // The value is kept in memory and can be read, although it cannot be saved.
    EXPECT_TRUE(defaults.boolValue("flag"));
    EXPECT_TRUE(QFileInfo(file).isDir());

    // A FIFO is not opened (that would wait for a writer) and stays as it is.
    const QString fifo = file + ".fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    UserDefaults fromFifo(fifo);
    fromFifo.setBool("flag", true);
    EXPECT_TRUE(fromFifo.boolValue("flag"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(UserDefaultsTest, ChangedSignalFollowsEffectiveChanges)
{
    UserDefaults defaults(file);
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.setBool("a", true);
    defaults.setBool("a", true);  // same value: no write, no signal
    defaults.setInteger("n", 1);
    defaults.removeObject("a");
    defaults.removeObject("a");
    // Setting an undefined value acts as a removal, which is why "n" appears twice in the list
    // below.
    defaults.set("n", QJsonValue(QJsonValue::Undefined));
    QStringList keys;
    for (const auto& args : spy)
        keys.append(args.at(0).toString());
    // Two of the six calls change nothing: the repeated set and the second removal of "a".
    EXPECT_EQ(keys, (QStringList{"a", "n", "a", "n"}));

    // Another process rewrites the file.
    defaults.setString("kept", "same");
    writeRaw(R"({"kept": "same", "fresh": 1})");
    spy.clear();
    defaults.reload();
    // "kept" has the same value in the new file, so just "fresh" is announced.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "fresh");
    EXPECT_EQ(defaults.integer("fresh"), 1);
}

// Several settings saved together (a window's options at once) go to the file in
// one write: the first change signal already finds every new value on disk.
TEST_F(UserDefaultsTest, SetValuesWritesOnceAndSignalsEachChangedKey)
{
    UserDefaults defaults(file);
    defaults.setBool("same", true);
    defaults.setInteger("retyped", 1);
    QList<QJsonObject> seenOnDisk;
    QStringList keys;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString& key) {
        keys.append(key);
        // Reads the file inside the handler, to catch what is on disk at the moment of each
        // signal.
        seenOnDisk.append(onDisk());
    });
    defaults.setValues({{"same", true}, {"retyped", true}, {"fresh", "x"}});
    // "same" is not announced. "retyped" is, since the number 1 and true differ in type. The order
    // is that of the sorted keys, not the order in which they were passed.
    EXPECT_EQ(keys, (QStringList{"fresh", "retyped"}));
    const QJsonObject expected{{"same", true}, {"retyped", true}, {"fresh", "x"}};
    ASSERT_EQ(seenOnDisk.size(), 2);
    EXPECT_EQ(seenOnDisk.first(), expected);
    EXPECT_TRUE(defaults.object("retyped").isBool());

    // Nothing differs: the file is not written (a removed file stays removed).
    ASSERT_TRUE(QFile::remove(file));
    keys.clear();
    defaults.setValues(expected);
    defaults.setValues({});
    // With the file removed beforehand, a needless write would show by bringing it back.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(UserDefaultsTest, StandardFollowsTheOverrideAndStaysTheSameObject)
{
    const QString first = dir.filePath("one/settings.json");
    const QString second = dir.filePath("two/settings.json");
    UserDefaults::setStandardFileOverride(first);
    UserDefaults& standard = UserDefaults::standard();
    EXPECT_EQ(standard.filePath(), first);
    standard.setString("where", "one");

    UserDefaults::setStandardFileOverride(second);
    // Created after the override is set and yet sees one signal, for "where" going away, so the
    // switch of files takes effect at a later call.
    QSignalSpy spy(&standard, &UserDefaults::changed);
    EXPECT_EQ(&UserDefaults::standard(), &standard);
    EXPECT_EQ(standard.filePath(), second);
    // The value belongs to the first file; switching back to that file below finds it again.
    EXPECT_FALSE(standard.string("where"));
    EXPECT_EQ(spy.size(), 1);

    UserDefaults::setStandardFileOverride(first);
    EXPECT_EQ(UserDefaults::standard().string("where"), QString("one"));
    // Clears the override, so that later tests do not use a file in this test's folder, which is
    // deleted with the fixture.
    UserDefaults::setStandardFileOverride({});
}

TEST_F(UserDefaultsTest, UrlsReadFromPathsAndUrlStrings)
{
    // An absolute path and one starting with "~/" become file URLs, text with a scheme is taken as
    // a URL, and anything else gives no result.
    writeRaw(R"({"abs": "/etc/hosts", "home": "~/notes", "web": "korvex://open?x=1", "bad": "no scheme"})");
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.url("abs"), QUrl::fromLocalFile("/etc/hosts"));
    EXPECT_EQ(defaults.url("home"), QUrl::fromLocalFile(QDir::homePath() + "/notes"));
    EXPECT_EQ(defaults.url("web"), QUrl("korvex://open?x=1"));
    EXPECT_FALSE(defaults.url("bad"));
}

} // namespace
