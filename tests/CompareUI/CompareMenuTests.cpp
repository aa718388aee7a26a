#include "CompareWindowFixture.h"

#include <tests/support/MenuLeaves.h>

#include <CompareUI/CompareCommandIds.h>
#include <CompareUI/CompareMenuCommands.h>

#include <QAction>
#include <QMenu>

#include <memory>

namespace {

// A menu as rows: "title", "title [x]" or "title [ ]" for a switch, "(title)"
// when disabled, "-" for a separator, "> " before a submenu's items.
QStringList rows(const QMenu* menu, const QString& indent = {})
{
    QStringList result;
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            result << indent + u'-';
            continue;
        }
        QString row = item->text();
        if (item->isCheckable())
            row += item->isChecked() ? u" [x]"_qs : u" [ ]"_qs;
        if (!item->isEnabled())
            row = u'(' + row + u')';
        result << indent + row;
        if (item->menu())
            result += rows(item->menu(), indent + u"> "_qs);
    }
    return result;
}

QAction* itemTitled(const QMenu* menu, const QString& title)
{
    for (QAction* item : menuLeaves(menu)) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

class RecordingSender final : public CompareCommandSending {
public:
    bool sendCommand(QAction* item, const QString& id) override
    {
        sent << id + u' ' + item->data().toString();
        return true;
    }
    QStringList sent;
};

} // namespace

class CompareMenuTests : public CompareWindowFixture {
protected:
    void SetUp() override
    {
        CompareWindowFixture::SetUp();
        put(u"left.c"_qs, u"a\nb\n"_qs);
        put(u"right.c"_qs, u"a\nB\n"_qs);
        put(u"other|side.c"_qs, u"x\n"_qs);
        services->openFiles = {fakeURL(u"other|side.c"_qs)};
    }
};

TEST_F(CompareMenuTests, MenusKeepTheirItemsOrderEnablingAndCheckMarks)
{
    // Nothing loaded: a side without a file cannot reload.
    std::unique_ptr<QMenu> empty(controller->makeFileMenu(DiffSide::left));
    EXPECT_EQ(rows(empty.get()).at(1), u"(重新載入)");

    compare(u"left.c"_qs, u"right.c"_qs);
    std::unique_ptr<QMenu> file(controller->makeFileMenu(DiffSide::right));
    EXPECT_EQ(rows(file.get()), (QStringList{u"選擇檔案…"_qs, u"重新載入"_qs, u"-"_qs, u"已開啟的檔案"_qs, u"> other|side.c"_qs,
                                             u"最近開啟"_qs, u"> (無最近開啟檔案)"_qs}));
    EXPECT_EQ(itemTitled(file.get(), u"other|side.c"_qs)->toolTip(), u"/compare/other|side.c");

    controller->setWhitespaceMode(u"amount"_qs);
    std::unique_ptr<QMenu> ignore(controller->makeIgnoreMenu());
    EXPECT_EQ(rows(ignore.get()), (QStringList{u"忽略空白 [x]"_qs, u"忽略大小寫 [ ]"_qs, u"-"_qs, u"忽略方式"_qs, u"> 全部空白 [ ]"_qs,
                                               u"> 僅前後空白 [ ]"_qs, u"> 空白數量 [x]"_qs, u"> 不忽略 [ ]"_qs}));

    std::unique_ptr<QMenu> more(controller->makeMoreMenu());
    EXPECT_EQ(rows(more.get()), (QStringList{u"儲存左邊"_qs, u"儲存右邊"_qs, u"儲存兩邊"_qs, u"另存新檔…"_qs, u"-"_qs, u"交換左右"_qs,
                                             u"重新載入兩邊"_qs, u"-"_qs, u"關閉"_qs}));

    // Every item but the empty list's placeholder names one of the window's commands.
    for (QMenu* menu : {file.get(), ignore.get(), more.get()}) {
        for (QAction* item : menuLeaves(menu)) {
            const QString id = item->property(CompareCommandIds::itemProperty).toString();
            EXPECT_EQ(CompareMenuCommands::find(id) != nullptr, item->text() != u"無最近開啟檔案") << item->text().toStdString();
        }
    }
}

// Without the host's command service the items run their commands themselves.
TEST_F(CompareMenuTests, ItemsRunTheirCommandsWhenTheHostSendsNone)
{
    compare(u"left.c"_qs, u"right.c"_qs);
    struct Case {
        QMenu* (*menu)(CompareViewController&);
        const char* title;
        std::function<bool(const CompareViewController&)> done;
    };
    const auto fileMenu = [](CompareViewController& view) { return view.makeFileMenu(DiffSide::right); };
    const auto ignoreMenu = [](CompareViewController& view) { return view.makeIgnoreMenu(); };
    const auto moreMenu = [](CompareViewController& view) { return view.makeMoreMenu(); };
    const Case cases[] = {
        {ignoreMenu, "忽略大小寫", [](const CompareViewController& view) { return view.options().ignoreCase; }},
        {ignoreMenu, "僅前後空白",
         [](const CompareViewController& view) { return view.options().whitespace == WhitespaceMode::leadingTrailing; }},
        {ignoreMenu, "忽略空白", [](const CompareViewController& view) { return !view.ignoreWhitespaceEnabled(); }},
        {moreMenu, "交換左右", [](const CompareViewController& view) { return view.leftURL() == fakeURL(u"right.c"_qs); }},
        // A path holding "|" survives whole.
        {fileMenu, "other|side.c",
         [](const CompareViewController& view) { return view.rightURL() == fakeURL(u"other|side.c"_qs); }},
    };
    for (const Case& test : cases) {
        std::unique_ptr<QMenu> menu(test.menu(*controller));
        QAction* item = itemTitled(menu.get(), QString::fromUtf8(test.title));
        ASSERT_NE(item, nullptr) << test.title;
        item->trigger();
        waitForDiff();
        EXPECT_TRUE(test.done(*controller)) << test.title;
    }
}

TEST_F(CompareMenuTests, ItemsSendTheirCommandsThroughTheHostsService)
{
    auto sender = std::make_shared<RecordingSender>();
    host = std::make_shared<CompareHost>(services, services, services, services, services, sender);
    controller = std::make_unique<CompareViewController>(host);
    compare(u"left.c"_qs, u"right.c"_qs);

    std::unique_ptr<QMenu> ignore(controller->makeIgnoreMenu());
    itemTitled(ignore.get(), u"忽略大小寫"_qs)->trigger();
    itemTitled(ignore.get(), u"不忽略"_qs)->trigger();
    std::unique_ptr<QMenu> file(controller->makeFileMenu(DiffSide::left));
    itemTitled(file.get(), u"other|side.c"_qs)->trigger();

    EXPECT_EQ(sender->sent, (QStringList{u"toggleIgnoreCase: "_qs, u"setWhitespaceMode: none"_qs,
                                         u"menuOpenKnownFile: left|/compare/other|side.c"_qs}));
    // The application runs them; the items did not.
    EXPECT_FALSE(controller->options().ignoreCase);
    EXPECT_EQ(controller->options().whitespace, WhitespaceMode::all);
    EXPECT_EQ(controller->leftURL(), fakeURL(u"left.c"_qs));
}
