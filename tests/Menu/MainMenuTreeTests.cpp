/*
 * Checks the menu table as plain data, before it is turned into Qt menus: its shape, titles,
 * actions and keys. The tests ask MainMenuTree::menus for a fresh tree of MenuEntry values, where
 * the flag selects the wording for bundled grammar packs, and search it with small recursive
 * helpers. The last test leaves the tree aside and converts single KeyEquivalent values to
 * QKeySequence. Positions matter as well as contents, since some checks address a menu by its
 * index.
 */
#include <Korvex/App/MainMenuTree.h>

#include <QHash>
#include <QKeySequence>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Totals of one or more walks. The fields start at zero and count() only adds, so a single object
// can collect the sum over several menus.
struct Counts {
    int submenus = 0;
    int separators = 0;
    int items = 0;
};

void count(const std::vector<MenuEntry>& entries, Counts& counts)
{
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator: ++counts.separators; break;
        case MenuEntry::Kind::item: ++counts.items; break;
        // A submenu is counted as a submenu and not as an item, and its children are added to the
        // same totals.
        case MenuEntry::Kind::submenu:
            ++counts.submenus;
            count(entry.children, counts);
            break;
        default: break;
        }
    }
}

// Searches depth first in table order and returns the first match, or null. For a title used
// twice, such as "結束 Korvex", that is the entry of the earlier menu. The pointer leads into the
// vector passed in, so that vector must be kept in a variable while the result is used.
const MenuEntry* findEntry(const std::vector<MenuEntry>& entries, const QString& title)
{
    for (const MenuEntry& entry : entries) {
        if (entry.title == title)
            return &entry;
        if (const MenuEntry* inner = findEntry(entry.children, title))
            return inner;
    }
    return nullptr;
}

TEST(MainMenuTree, TenMenusTwelveSubmenusAndTheirSeparators)
{
    const std::vector<MenuEntry> menus = MainMenuTree::menus(false);
    QStringList titles;
    for (const MenuEntry& menu : menus)
        titles.append(menu.title);
    // The order is part of the check, because other tests reach menus by position, such as 1 for
    // "檔案" and 6 for "工具".
    EXPECT_EQ(titles, (QStringList{"Korvex", "檔案", "編輯", "搜尋", "檢視", "插入", "工具", "巨集", "視窗", "說明"}));

    Counts counts;
    // Starting from the children leaves the ten top menus out of the totals, so the 12 submenus
    // expected below are nested ones.
    for (const MenuEntry& menu : menus)
        count(menu.children, counts);
    EXPECT_EQ(counts.submenus, 12);
    EXPECT_EQ(counts.separators, 29);
    // The number of items may vary within 136 to 146, while submenus and separators are fixed.
    // Small additions pass, but a lost block of items does not.
    EXPECT_GE(counts.items, 136);
    EXPECT_LE(counts.items, 146);
}

TEST(MainMenuTree, TheGrammarItemFollowsTheBundledPacks)
{
    for (const bool bundled : {false, true}) {
        const std::vector<MenuEntry> menus = MainMenuTree::menus(bundled);
        const MenuEntry& tools = menus[6];
        // Takes the last entry of "工具", so an item added after the grammar item would make this
        // test fail.
        const MenuEntry& grammar = tools.children.back();
        EXPECT_EQ(grammar.action, "menuShowGrammarDownloads:");
        EXPECT_EQ(grammar.title, bundled ? "語法套件狀態…" : "語法下載狀態…");
        EXPECT_EQ(grammar.image, bundled ? "shippingbox" : "arrow.down.circle");
    }
}

TEST(MainMenuTree, PlaceholdersAndTheUntranslatedSubmenu)
{
    const std::vector<MenuEntry> menus = MainMenuTree::menus(false);
    for (const QString& title : {QStringLiteral("剪貼簿記錄"), QStringLiteral("Korvex 說明")}) {
        const MenuEntry* placeholder = findEntry(menus, title);
        ASSERT_NE(placeholder, nullptr) << title.toStdString();
        EXPECT_FALSE(placeholder->enabled);
        // A placeholder has no action as well as being disabled, so there is no command that could
        // be routed from it.
        EXPECT_TRUE(placeholder->action.isEmpty());
    }
    const MenuEntry* csv = findEntry(menus, QStringLiteral("CSV / TSV"));
    ASSERT_NE(csv, nullptr);
    // This flag marks the title to be shown as written in every language; the kind and the child
    // count show that the match is the submenu itself.
    EXPECT_FALSE(csv->translated);
    EXPECT_EQ(csv->kind, MenuEntry::Kind::submenu);
    EXPECT_EQ(csv->children.size(), 3u);
    // "Markdown 預覽" sends the split editor's action.
    EXPECT_EQ(findEntry(menus, QStringLiteral("Markdown 預覽"))->action, "menuToggleSplitEditor:");
    // The pin command is the one selector without an argument.
    EXPECT_EQ(findEntry(menus, QStringLiteral("最上層顯示"))->action, "toggleWindowPin");
}

// Visits an entry before its children and passes on headings and separators too, so the visitor
// has to skip what it does not want.
void forEachItem(const std::vector<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& visit)
{
    for (const MenuEntry& entry : entries) {
        visit(entry);
        forEachItem(entry.children, visit);
    }
}

TEST(MainMenuTree, NoTwoActionsShareAKeyAndNoneUsesSuper)
{
    for (const bool packs : {false, true}) {
        QHash<QKeySequence, QString> owners;
        forEachItem(MainMenuTree::menus(packs), [&](const MenuEntry& entry) {
            const QKeySequence keys = entry.key.keySequence();
            // Entries without a key end here. This has to come before keys[0] is read, and it
            // keeps the empty sequence from being taken for a key that many entries share.
            if (keys.isEmpty())
                return;
            const std::string title = entry.title.toStdString();
            EXPECT_FALSE(keys[0].keyboardModifiers() & Qt::MetaModifier) << title;
            // The same command in two menus (quit, preferences) may show one key.
            const auto owner = owners.constFind(keys);
            // Two entries may use one key only if their actions are equal. Both "結束 Korvex"
            // entries pass with Ctrl+Q, while a different action on Ctrl+Q would fail.
            if (owner != owners.constEnd())
                EXPECT_EQ(*owner, entry.action) << title << " shares " << keys.toString().toStdString();
            owners.insert(keys, entry.action);
        });
        EXPECT_GT(owners.size(), 60);
    }
}

TEST(MainMenuTree, ItemsWhoseKeysCannotServeOnLinuxGetTheirOwn)
{
    const auto menus = MainMenuTree::menus(false);
    // Each row pairs the key text kept from the table with the key used on Linux. "前往符號…" and
    // "開啟資料夾…" both have ⇧⌘O in the table, so the first moves to Ctrl+R and the second keeps
    // Ctrl+Shift+O.
    const struct {
        const char* title;
        const char* tableKey;
        QKeySequence linuxKey;
    } cases[] = {
        {"複製目前行", "⌘D", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"前往符號…", "⇧⌘O", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"開啟資料夾…", "⇧⌘O", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"命令面板…", "⇧⌘P", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"最上層顯示", "⇧⌘P", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T)},
        {"播放巨集", "⌥⌘P", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
        {"列印 Markdown 預覽…", "⌃⌥⌘P", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_R)},
        {"新增上方游標", "⌃⌥↑", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)},
        {"取消多重游標", "⌃⎋", QKeySequence(Qt::SHIFT | Qt::Key_Escape)},
        {"切換書籤", "⌃⌘B", QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {"下一個分頁", "⌃⇥", QKeySequence(Qt::CTRL | Qt::Key_Tab)},
        {"分頁向右移", "⌃⇧⌘→", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown)},
    };
    for (const auto& c : cases) {
        const MenuEntry* entry = findEntry(menus, QString::fromUtf8(c.title));
        ASSERT_NE(entry, nullptr) << c.title;
        // The table text must stay as it was even where the Linux key differs, so both are
        // checked: "切換書籤" still reads ⌃⌘B but answers to Ctrl+F2.
        EXPECT_EQ(entry->key.tableText(), QString::fromUtf8(c.tableKey)) << c.title;
        EXPECT_EQ(entry->key.keySequence(), c.linuxKey) << c.title;
    }
}

TEST(KeyEquivalent, CommandOptionAndControlBecomeCtrlAltAndMeta)
{
    struct Case {
        KeyEquivalent key;
        QKeySequence expected;
    };
    // These keys are built directly, without a Linux key of their own, so the plain mapping shows:
    // Control with Command and "b" gives Ctrl+Meta+B. The last two rows are the edge cases: a
    // default key and a text of two characters, "ab", both give an empty sequence.
    const Case cases[] = {
        {{QStringLiteral("n"), KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {{QStringLiteral("o"), KeyEquivalent::shift | KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {{QStringLiteral("c"), KeyEquivalent::option | KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {{QStringLiteral("b"), KeyEquivalent::control | KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::META | Qt::Key_B)},
        {{QString(KeyEquivalent::upArrow), KeyEquivalent::option | KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up)},
        {{QString(KeyEquivalent::downArrow), KeyEquivalent::control | KeyEquivalent::option}, QKeySequence(Qt::META | Qt::ALT | Qt::Key_Down)},
        {{QString(KeyEquivalent::leftArrow), KeyEquivalent::control | KeyEquivalent::shift | KeyEquivalent::command},
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::META | Qt::Key_Left)},
        {{QString(KeyEquivalent::tab), KeyEquivalent::control}, QKeySequence(Qt::META | Qt::Key_Tab)},
        {{QString(KeyEquivalent::escape), KeyEquivalent::control}, QKeySequence(Qt::META | Qt::Key_Escape)},
        {{QStringLiteral("\\"), KeyEquivalent::option | KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Backslash)},
        {{QStringLiteral("="), KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {{QStringLiteral("["), KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
        {{QStringLiteral(","), KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {{QStringLiteral("0"), KeyEquivalent::command}, QKeySequence(Qt::CTRL | Qt::Key_0)},
        {{}, QKeySequence()},
        {{QStringLiteral("ab"), KeyEquivalent::command}, QKeySequence()},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.key.keySequence(), test.expected) << test.key.key.toStdString();
}

} // namespace
