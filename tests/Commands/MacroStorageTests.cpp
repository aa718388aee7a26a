/*
 * Checks how recorded macros are stored, first as JSON and then through a library that keeps the
 * last macro in a user setting and named macros as files. The JSON tests encode and decode lists
 * of MacroStep and feed the decoder accepted and refused input. The library tests share a fixture
 * that gives each test its own temporary folder, and they look at the files on disk as well as at
 * what the library returns. Input that does not decode has to come back as an empty macro.
 */
#include <Korvex/Commands/MacroLibrary.h>
#include <Korvex/Commands/MacroStep.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Sample steps that differ in which optional fields they fill, so a round trip meets both present
// and absent values. The first carries the flags 0x21234, of which only 0x20000 is expected to
// remain. Tests refer to the steps by index, so their order matters.
std::vector<MacroStep> everyKindOfStep()
{
    MacroStep bare;  // no kind: replays as a key step
    bare.characters = QStringLiteral("z");
    bare.charactersIgnoringModifiers = QStringLiteral("z");
    return {
        MacroStep::keyStep(0, 0x20000 | 0x1234, QStringLiteral("A"), QStringLiteral("a")),
        MacroStep::mouseStep(0x100000, 12.5, 300, 2),
        MacroStep::menuStep(QStringLiteral("前往行…"), QStringLiteral("menuGoToLine:")),
        MacroStep::menuStep(QStringLiteral("無動作"), std::nullopt),
        bare,
    };
}

TEST(MacroJSON, RoundTripKeepsEveryFieldAndLeavesAbsentOnesOut)
{
    const std::vector<MacroStep> steps = everyKindOfStep();
    const QByteArray json = MacroJSON::encode(steps);
    auto decoded = MacroJSON::decode(json);
    // Has to stop the test on failure, because the lines below dereference the result.
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, steps);
    // Device-dependent modifier bits are not kept.
    EXPECT_EQ((*decoded)[0].flags, 0x20000u);

    // Parsed again without MacroJSON, because a decoded step could not show whether a key was left
    // out or written as null.
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    // Index 0 is the key step, 3 the menu step without an action and 4 the step without a kind;
    // each lacks a different key.
    EXPECT_FALSE(array[0].toObject().contains(QStringLiteral("mouseX")));
    EXPECT_FALSE(array[3].toObject().contains(QStringLiteral("actionName")));
    EXPECT_FALSE(array[4].toObject().contains(QStringLiteral("kind")));
    // A plain search of the bytes, which works because no sample text contains "null".
    EXPECT_FALSE(json.contains("null"));
    EXPECT_FALSE(json.contains('\n'));
}

TEST(MacroJSON, ReadsWhatTheFormatAllowsAndRefusesTheRest)
{
    // The four keys a step cannot do without, written without braces so that a case can append
    // further keys.
    const QString required = QStringLiteral(R"("keyCode":0,"flags":0,"characters":"a","charactersIgnoringModifiers":"a")");
    struct Case {
        const char* what;
        QString json;
        bool readable;
    };
    // Makes an array with a single step. `extra` has to start with a comma, since it follows the
    // last required key directly; with an empty `extra` the step has just the required keys.
    const auto step = [&](const QString& extra) { return QStringLiteral("[{%1%2}]").arg(required, extra); };
    // The limits come in pairs: key code 65535 is read and 65536 refused, and null is accepted for
    // optional keys but not for flags. For the "one bad step" case, mid(1) and chopped(1) strip
    // the outer brackets from step({}), which gives "[{...},{}]": a good step followed by an empty
    // one.
    const Case cases[] = {
        {"required keys only", step({}), true},
        {"optional keys null", step(QStringLiteral(R"(,"kind":null,"mouseX":null,"clickCount":null,"menuTitle":null)")), true},
        {"unknown keys ignored", step(QStringLiteral(R"(,"colour":"red")")), true},
        {"empty array", QStringLiteral("[]"), true},
        {"largest key code", QStringLiteral(R"([{"keyCode":65535,"flags":0,"characters":"","charactersIgnoringModifiers":""}])"), true},
        {"unknown kind", step(QStringLiteral(R"(,"kind":"scroll")")), false},
        {"kind not a string", step(QStringLiteral(R"(,"kind":1)")), false},
        {"flags missing", QStringLiteral(R"([{"keyCode":0,"characters":"","charactersIgnoringModifiers":""}])"), false},
        {"flags null", QStringLiteral(R"([{"keyCode":0,"flags":null,"characters":"","charactersIgnoringModifiers":""}])"), false},
        {"negative flags", QStringLiteral(R"([{"keyCode":0,"flags":-1,"characters":"","charactersIgnoringModifiers":""}])"), false},
        {"key code too large", QStringLiteral(R"([{"keyCode":65536,"flags":0,"characters":"","charactersIgnoringModifiers":""}])"), false},
        {"fractional key code", QStringLiteral(R"([{"keyCode":1.5,"flags":0,"characters":"","charactersIgnoringModifiers":""}])"), false},
        {"characters missing", QStringLiteral(R"([{"keyCode":0,"flags":0,"charactersIgnoringModifiers":""}])"), false},
        {"characters a number", QStringLiteral(R"([{"keyCode":0,"flags":0,"characters":5,"charactersIgnoringModifiers":""}])"), false},
        {"mouseX a string", step(QStringLiteral(R"(,"mouseX":"12")")), false},
        {"fractional click count", step(QStringLiteral(R"(,"clickCount":1.5)")), false},
        {"menu title a number", step(QStringLiteral(R"(,"menuTitle":7)")), false},
        {"one bad step spoils all", QStringLiteral("[%1,{}]").arg(step({}).mid(1).chopped(1)), false},
        {"step not an object", QStringLiteral("[1]"), false},
        {"top level an object", QStringLiteral("{}"), false},
        {"not JSON", QStringLiteral("[{"), false},
    };
    for (const Case& each : cases)
        EXPECT_EQ(MacroJSON::decode(each.json.toUtf8()).has_value(), each.readable) << each.what;

    // The two mouse coordinates are independent: one may be given without the other, and the
    // absent one stays empty instead of becoming 0.
    auto withoutMouseX = MacroJSON::decode(step(QStringLiteral(R"(,"mouseY":4)")).toUtf8());
    ASSERT_TRUE(withoutMouseX.has_value());
    EXPECT_FALSE(withoutMouseX->front().mouseX);
    EXPECT_EQ(withoutMouseX->front().mouseY, 4.0);
    EXPECT_FALSE(withoutMouseX->front().kind);
}

class MacroLibraryTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Only names the path. The folder does not exist until touch() or a save makes it, which lets
    // a test list macros before there is one.
    QString macrosPath() const { return m_folder.filePath(QStringLiteral("Macros")); }
    // Puts a file into the macro folder without going through the library. The default content is
    // an empty array, which decodes as a macro without steps.
    void touch(const QString& name, const QByteArray& bytes = "[]")
    {
        QDir().mkpath(macrosPath());
        QFile file(QDir(macrosPath()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Keeps the order savedMacros() returns, so callers can check sorting and filtering at once.
    QStringList listedNames() const
    {
        QStringList names;
        for (const QUrl& url : m_library.savedMacros())
            names.append(url.fileName());
        return names;
    }

    // The order of these members matters: the settings path and the macro path both come from the
    // folder, and the library takes the defaults. Destruction runs the other way, so the folder is
    // removed last.
    QTemporaryDir m_folder;
    Platform::UserDefaults m_defaults{m_folder.filePath(QStringLiteral("settings.json"))};
    MacroLibrary m_library{macrosPath(), m_defaults};
};

TEST_F(MacroLibraryTest, LastMacroSurvivesInTheSettingAndBadDataReadsEmpty)
{
    EXPECT_TRUE(m_library.loadLastMacro().empty());
    m_library.saveLastMacro(everyKindOfStep());
    EXPECT_EQ(m_library.loadLastMacro(), everyKindOfStep());

    // Valid JSON, but the step lacks its required keys, so decoding fails and the macro saved
    // above must not show through.
    m_defaults.setData(MacroLibrary::lastMacroKey, QByteArrayLiteral(R"([{"kind":"key"}])"));
    EXPECT_TRUE(m_library.loadLastMacro().empty());
}

TEST_F(MacroLibraryTest, NamesBecomeFilesInsideTheFolder)
{
    const std::vector<MacroStep> steps = everyKindOfStep();
    struct Case {
        QString name;
        QString file;
    };
    // A slash or NUL becomes a dash, so "../escape" turns into a single file name,
    // "..-escape.json". Names of only spaces or dots are kept, because the added suffix makes ".."
    // an ordinary name.
    const Case cases[] = {
        {QStringLiteral("a/b"), QStringLiteral("a-b.json")},
        {QStringLiteral("../escape"), QStringLiteral("..-escape.json")},
        {QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("in"), QStringLiteral("nul-in.json")},
        {QStringLiteral("   "), QStringLiteral("   .json")},
        {QStringLiteral(".."), QStringLiteral("...json")},
    };
    for (const Case& each : cases) {
        auto saved = m_library.save(each.name, steps);
        ASSERT_TRUE(saved.has_value()) << each.name.toStdString();
        EXPECT_EQ(saved->toLocalFile(), QDir(macrosPath()).filePath(each.file));
        EXPECT_EQ(m_library.load(*saved).steps, steps);
    }
    // An empty name is refused, unlike the name made of three spaces.
    EXPECT_FALSE(m_library.save(QString(), steps).has_value());
    // This is where "../escape" would have ended up if its slash had been kept: one level above
    // the macro folder.
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath(QStringLiteral("escape.json"))));
}

TEST_F(MacroLibraryTest, SavingAgainReplacesTheFile)
{
    ASSERT_TRUE(m_library.save(QStringLiteral("m"), everyKindOfStep()).has_value());
    auto again = m_library.save(QStringLiteral("m"), {MacroStep::menuStep(QStringLiteral("x"), std::nullopt)});
    ASSERT_TRUE(again.has_value());
    // One step and not five or six: the second save neither kept the old content nor appended to
    // it.
    EXPECT_EQ(m_library.load(*again).steps.size(), 1u);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("m.json")});
}

TEST_F(MacroLibraryTest, ListsVisibleJsonFilesInFileManagerOrder)
{
    EXPECT_TRUE(listedNames().isEmpty());  // no folder yet
    for (const char* name : {"m10.json", "m2.json", "M1.JSON", ".hidden.json", "notes.txt", "macro9.json", "macro10.json"})
        touch(QString::fromLatin1(name));
    // Digits compare as numbers, so m2 precedes m10, and case is ignored, both in the order and in
    // the ".JSON" suffix. The hidden file and the text file are left out.
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("M1.JSON"), QStringLiteral("m2.json"), QStringLiteral("m10.json"),
                                          QStringLiteral("macro9.json"), QStringLiteral("macro10.json")}));
}

TEST_F(MacroLibraryTest, OnlyRegularFilesAreListedAndLoaded)
{
    touch(QStringLiteral("real.json"));
    // The folder, the FIFO and the link all have names ending in ".json", so a filter on names
    // alone would list them.
    ASSERT_TRUE(QDir(macrosPath()).mkdir(QStringLiteral("folder.json")));
    const QString fifo = QDir(macrosPath()).filePath(QStringLiteral("x.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link leads to the FIFO, so following it does not reach a regular file either.
    ASSERT_TRUE(QFile::link(fifo, QDir(macrosPath()).filePath(QStringLiteral("link.json"))));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("real.json")});

    // Named directly, the FIFO loads as nothing at once (opening it would block)
    // and stays where it is.
    const MacroLibrary::Loaded loaded = m_library.load(QUrl::fromLocalFile(fifo));
    EXPECT_TRUE(loaded.steps.empty());
    EXPECT_FALSE(loaded.setAsidePath.has_value());
    EXPECT_TRUE(QFileInfo(fifo).exists());
}

TEST_F(MacroLibraryTest, AnUndecodableFileIsSetAsideNotListedAndNotOverwritten)
{
    // The kind is unknown and required keys are absent, so the file can be read but not decoded.
    touch(QStringLiteral("broken.json"), QByteArrayLiteral(R"([{"kind":"scroll","keyCode":0}])"));
    const QUrl url = QUrl::fromLocalFile(QDir(macrosPath()).filePath(QStringLiteral("broken.json")));
    const MacroLibrary::Loaded loaded = m_library.load(url);
    EXPECT_TRUE(loaded.steps.empty());
    ASSERT_TRUE(loaded.setAsidePath.has_value());
    // The new name no longer ends in ".json", which is why the listing below is empty.
    EXPECT_TRUE(QFileInfo(*loaded.setAsidePath).fileName().startsWith(QStringLiteral("broken.json.unreadable-")));
    QFile aside(*loaded.setAsidePath);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The bytes must survive unchanged, so that the content can still be recovered by hand.
    EXPECT_EQ(aside.readAll(), QByteArrayLiteral(R"([{"kind":"scroll","keyCode":0}])"));
    EXPECT_TRUE(listedNames().isEmpty());

    // A file that cannot be read at all stays where it is, and loads empty.
    const MacroLibrary::Loaded missing = m_library.load(url);
    EXPECT_TRUE(missing.steps.empty());
    EXPECT_FALSE(missing.setAsidePath.has_value());
}

} // namespace
