#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/ToolbarEnabling.h>
#include <Korvex/Toolbar/ToolbarIcons.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ID = FlatToolbarItemID;

QList<ID> idsOf(const QList<FlatToolbarItemSpec>& toolbarItems)
{
    QList<ID> ids;
    for (const FlatToolbarItemSpec& toolbarItem : toolbarItems)
        ids.append(toolbarItem.id);
    return ids;
}

QJsonArray strings(std::initializer_list<const char*> values)
{
    QJsonArray array;
    for (const char* value : values)
        array.append(QString::fromLatin1(value));
    return array;
}

TEST(FlatToolbarCatalogTest, ListsEveryCommandOnceInIdentifierOrderWithAnImage)
{
    const QList<FlatToolbarItemSpec>& catalog = FlatToolbarCatalog::catalog();
    ASSERT_EQ(catalog.size(), 112);
    QSet<QString> actions;
    for (qsizetype index = 0; index < catalog.size(); ++index) {
        const FlatToolbarItemSpec& toolbarItem = catalog[index];
        const QString raw = FlatToolbarItemIDs::rawValue(toolbarItem.id);
        EXPECT_EQ(toolbarItem.id, ID(index)) << raw.toStdString();
        EXPECT_EQ(FlatToolbarItemIDs::fromRawValue(raw), toolbarItem.id);
        EXPECT_FALSE(toolbarItem.labelKey.isEmpty()) << raw.toStdString();
        // The button's command, described by the module that implements it.
        EXPECT_TRUE(CommandRegistry::shared().description(toolbarItem.action)) << raw.toStdString();
        EXPECT_TRUE(!toolbarItem.iconName.isEmpty() || toolbarItem.fallbackSymbol) << raw.toStdString();
        EXPECT_FALSE(ToolbarIcons::iconName(toolbarItem).isEmpty()) << raw.toStdString();
    }
    EXPECT_EQ(FlatToolbarCatalog::entry(ID::more), nullptr);
    EXPECT_EQ(FlatToolbarItemIDs::rawValue(ID::more), QStringLiteral("more"));
    for (const QString& stranger : {"", "Find", "find ", "moreItems"})
        EXPECT_FALSE(FlatToolbarItemIDs::fromRawValue(stranger)) << stranger.toStdString();
    // Rows the rules and the toolbar actions depend on.
    EXPECT_EQ(FlatToolbarCatalog::entry(ID::save)->enabling, ToolbarEnablingRule::modified);
    EXPECT_EQ(FlatToolbarCatalog::entry(ID::saveAll)->action, QStringLiteral("saveAllDocuments:"));
    EXPECT_EQ(FlatToolbarCatalog::entry(ID::compareCurrent)->enabling, ToolbarEnablingRule::file);
    EXPECT_TRUE(FlatToolbarCatalog::entry(ID::print)->groupEnd);
    EXPECT_EQ(FlatToolbarCatalog::entry(ID::closeTab)->fallbackSymbol, QStringLiteral("xmark"));
}

TEST(FlatToolbarCatalogTest, DefaultRowHasTwentyOneCommands)
{
    const QList<ID> expected{ID::newTab, ID::open,     ID::openFolder,  ID::save,     ID::saveAll,  ID::reload,
                             ID::print,  ID::cut,      ID::copy,        ID::paste,    ID::undo,     ID::redo,
                             ID::find,   ID::replace,  ID::findInFiles, ID::goToLine, ID::wordWrap, ID::lineNumbers,
                             ID::minimap, ID::invisibles, ID::pin};
    EXPECT_EQ(FlatToolbarCatalog::defaultItemIDs(), expected);
    EXPECT_EQ(idsOf(FlatToolbarCatalog::defaultItems()), expected);
}

TEST(FlatToolbarCatalogTest, StoredSettingsGiveTheRow)
{
    QList<ID> withoutSave = FlatToolbarCatalog::defaultItemIDs();
    withoutSave.removeAll(ID::save);
    struct Case {
        const char* name;
        QJsonValue order;
        QJsonValue hidden;
        QList<ID> expected;
        bool malformed;
    };
    const QList<Case> cases{
        {"nothing stored", QJsonValue::Undefined, QJsonValue::Undefined, FlatToolbarCatalog::defaultItemIDs(), false},
        {"unknown, repeated and more dropped", strings({"find", "bogus", "find", "more", "save"}), QJsonValue::Undefined,
         {ID::find, ID::save}, false},
        {"an empty order stays empty", QJsonArray(), QJsonValue::Undefined, {}, false},
        {"hidden from the default row", QJsonValue::Undefined, strings({"save"}), withoutSave, false},
        {"hidden from a stored order", strings({"cut", "save", "pin"}), strings({"pin", "nothing"}),
         {ID::cut, ID::save}, false},
        {"an order that is no list", QStringLiteral("find"), QJsonValue::Undefined,
         FlatToolbarCatalog::defaultItemIDs(), true},
        {"an order with a number in it", QJsonArray{QStringLiteral("find"), 3}, QJsonValue::Undefined,
         FlatToolbarCatalog::defaultItemIDs(), true},
        {"a hidden value that is no list hides nothing", strings({"cut"}), QStringLiteral("cut"), {ID::cut}, false},
    };
    for (const Case& test : cases) {
        bool malformed = !test.malformed;
        EXPECT_EQ(idsOf(FlatToolbarCatalog::itemsFor(test.order, test.hidden, &malformed)), test.expected) << test.name;
        EXPECT_EQ(malformed, test.malformed) << test.name;
    }
}

TEST(FlatToolbarCatalogTest, StoringAnOrderShowsHiddenCommandsAgainAndResetRemovesEverything)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Platform::UserDefaults defaults(folder.filePath(QStringLiteral("settings.json")));
    defaults.set(FlatToolbarCatalog::hiddenKey, strings({"find"}));
    FlatToolbarCatalog::storeOrder(defaults, {ID::find, ID::more, ID::cut, ID::find});
    EXPECT_EQ(defaults.object(FlatToolbarCatalog::orderKey).toArray(), strings({"find", "cut", "find"}));
    EXPECT_FALSE(defaults.hasStoredValue(FlatToolbarCatalog::hiddenKey));
    EXPECT_EQ(idsOf(FlatToolbarCatalog::currentItems(defaults)), (QList<ID>{ID::find, ID::cut}));

    defaults.setBool(FlatToolbarCatalog::smallKey, true);
    defaults.set(FlatToolbarCatalog::legacyConfigurationKey, QStringLiteral("x"));
    defaults.set(FlatToolbarCatalog::hiddenKey, strings({"cut"}));
    FlatToolbarCatalog::reset(defaults);
    for (const QString& key : {FlatToolbarCatalog::orderKey, FlatToolbarCatalog::hiddenKey, FlatToolbarCatalog::smallKey,
                               FlatToolbarCatalog::legacyConfigurationKey})
        EXPECT_FALSE(defaults.hasStoredValue(key)) << key.toStdString();
    EXPECT_EQ(idsOf(FlatToolbarCatalog::currentItems(defaults)), FlatToolbarCatalog::defaultItemIDs());
}

TEST(ToolbarEnablingTest, RulesReadTheEditorFacts)
{
    ToolbarEditorFacts none;
    ToolbarEditorFacts cleanUntitled;
    cleanUntitled.hasDocument = true;
    cleanUntitled.hasTextView = true;
    ToolbarEditorFacts modifiedFile = cleanUntitled;
    modifiedFile.documentModified = true;
    modifiedFile.documentHasFile = true;
    modifiedFile.editable = true;
    modifiedFile.hasSelection = true;
    modifiedFile.canUndo = true;
    ToolbarEditorFacts cleanWithModifiedTab = cleanUntitled;
    cleanWithModifiedTab.tabsModified = std::vector<bool>{false, true};
    ToolbarEditorFacts modifiedWithEmptyStrip = modifiedFile;
    modifiedWithEmptyStrip.tabsModified = std::vector<bool>{};
    ToolbarEditorFacts readOnlySelection = cleanUntitled;
    readOnlySelection.hasSelection = true;
    ToolbarEditorFacts recorded;
    recorded.recordedMacroSteps = 1;

    using Rule = ToolbarEnablingRule;
    struct Case {
        Rule rule;
        const ToolbarEditorFacts* facts;
        bool enabled;
    };
    const QList<Case> cases{
        {Rule::always, &none, true},           {Rule::document, &none, false},
        {Rule::document, &cleanUntitled, true}, {Rule::modified, &cleanUntitled, false},
        {Rule::modified, &modifiedFile, true},  {Rule::anyModified, &cleanWithModifiedTab, true},
        {Rule::anyModified, &cleanUntitled, false}, {Rule::anyModified, &modifiedWithEmptyStrip, true},
        {Rule::file, &cleanUntitled, false},    {Rule::file, &modifiedFile, true},
        {Rule::editable, &cleanUntitled, false}, {Rule::editable, &modifiedFile, true},
        {Rule::textView, &none, false},         {Rule::textView, &cleanUntitled, true},
        {Rule::selection, &cleanUntitled, false}, {Rule::selection, &readOnlySelection, true},
        {Rule::canUndo, &modifiedFile, true},   {Rule::canRedo, &modifiedFile, false},
        {Rule::macro, &none, false},            {Rule::macro, &recorded, true},
    };
    for (qsizetype index = 0; index < cases.size(); ++index)
        EXPECT_EQ(ToolbarEnabling::isEnabled(cases[index].rule, *cases[index].facts), cases[index].enabled)
            << "case " << index;
}

} // namespace
