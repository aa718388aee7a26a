#include "DefaultCompareLocalization.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace {

// Table order is the keys' order; the texts follow the interface's English
// style: title case for commands and titles, sentence case for states and
// ignore words.
const std::vector<std::pair<QString, QString>>& table()
{
    static const std::vector<std::pair<QString, QString>> entries{
        {QStringLiteral("比對"), QStringLiteral("Compare")},
        {QStringLiteral("新增比對…"), QStringLiteral("New Comparison…")},
        {QStringLiteral("重新比對"), QStringLiteral("Recompare")},
        {QStringLiteral("停止"), QStringLiteral("Stop")},
        {QStringLiteral("忽略選項"), QStringLiteral("Ignore Options")},
        {QStringLiteral("忽略空白"), QStringLiteral("Ignore Whitespace")},
        {QStringLiteral("忽略大小寫"), QStringLiteral("Ignore Case")},
        {QStringLiteral("語法高亮"), QStringLiteral("Syntax Highlighting")},
        {QStringLiteral("上一個差異"), QStringLiteral("Previous Difference")},
        {QStringLiteral("下一個差異"), QStringLiteral("Next Difference")},
        {QStringLiteral("複製左 → 右"), QStringLiteral("Copy Left → Right")},
        {QStringLiteral("複製右 → 左"), QStringLiteral("Copy Right → Left")},
        {QStringLiteral("交換左右"), QStringLiteral("Swap Sides")},
        {QStringLiteral("儲存"), QStringLiteral("Save")},
        {QStringLiteral("儲存左邊"), QStringLiteral("Save Left")},
        {QStringLiteral("儲存右邊"), QStringLiteral("Save Right")},
        {QStringLiteral("儲存兩邊"), QStringLiteral("Save Both")},
        {QStringLiteral("另存新檔…"), QStringLiteral("Save As…")},
        {QStringLiteral("變更清單"), QStringLiteral("Change List")},
        {QStringLiteral("搜尋"), QStringLiteral("Find")},
        {QStringLiteral("更多"), QStringLiteral("More")},
        {QStringLiteral("開啟左邊檔案…"), QStringLiteral("Open Left File…")},
        {QStringLiteral("開啟右邊檔案…"), QStringLiteral("Open Right File…")},
        {QStringLiteral("選擇檔案…"), QStringLiteral("Choose File…")},
        {QStringLiteral("重新載入"), QStringLiteral("Reload")},
        {QStringLiteral("關閉"), QStringLiteral("Close")},
        {QStringLiteral("取消"), QStringLiteral("Cancel")},
        {QStringLiteral("不儲存"), QStringLiteral("Don't Save")},
        {QStringLiteral("儲存全部"), QStringLiteral("Save All")},
        {QStringLiteral("未命名"), QStringLiteral("Untitled")},
        {QStringLiteral("沒有差異"), QStringLiteral("No differences")},
        {QStringLiteral("已修改"), QStringLiteral("Modified")},
        {QStringLiteral("移除"), QStringLiteral("removed")},
        {QStringLiteral("插入"), QStringLiteral("inserted")},
        {QStringLiteral("修改"), QStringLiteral("changed")},
        {QStringLiteral("移除項目"), QStringLiteral("Delete")},
        {QStringLiteral("新增項目"), QStringLiteral("Insert")},
        {QStringLiteral("修改項目"), QStringLiteral("Change")},
        {QStringLiteral("空白"), QStringLiteral("whitespace")},
        {QStringLiteral("行結尾"), QStringLiteral("Line Endings")},
        {QStringLiteral("無差異"), QStringLiteral("Identical")},
        {QStringLiteral("讀取失敗"), QStringLiteral("Could not read the file")},
        {QStringLiteral("檔案過大"), QStringLiteral("The file is too large")},
        {QStringLiteral("不是純文字檔"), QStringLiteral("Not a plain-text file")},
        {QStringLiteral("重新載入會失去未儲存的變更。要繼續嗎？"),
         QStringLiteral("Reloading discards the unsaved changes. Continue?")},
        {QStringLiteral("開啟新檔案會失去未儲存的變更。要繼續嗎？"),
         QStringLiteral("Opening a new file discards the unsaved changes. Continue?")},
        {QStringLiteral("關閉比對視窗"), QStringLiteral("Close Comparison")},
        {QStringLiteral("左邊"), QStringLiteral("Left")},
        {QStringLiteral("右邊"), QStringLiteral("Right")},
        {QStringLiteral("第 %@ / %@ 個差異"), QStringLiteral("Difference %@ of %@")},
        {QStringLiteral("行"), QStringLiteral("Ln")},
        {QStringLiteral("欄"), QStringLiteral("Col")},
        {QStringLiteral("忽略：空白 · 換行"), QStringLiteral("Ignoring whitespace · line endings")},
        {QStringLiteral("刪除右邊此區塊"), QStringLiteral("Delete This Block on the Right")},
        {QStringLiteral("刪除左邊此區塊"), QStringLiteral("Delete This Block on the Left")},
        {QStringLiteral("上一個結果"), QStringLiteral("Previous Match")},
        {QStringLiteral("下一個結果"), QStringLiteral("Next Match")},
        {QStringLiteral("不忽略"), QStringLiteral("Don't ignore")},
        {QStringLiteral("不忽略空白"), QStringLiteral("Whitespace matters")},
        {QStringLiteral("僅前後空白"), QStringLiteral("Leading/Trailing")},
        {QStringLiteral("全字比對"), QStringLiteral("Whole Word")},
        {QStringLiteral("全部空白"), QStringLiteral("All whitespace")},
        {QStringLiteral("區分大小寫"), QStringLiteral("Match Case")},
        {QStringLiteral("大小寫"), QStringLiteral("case")},
        {QStringLiteral("換行"), QStringLiteral("line endings")},
        {QStringLiteral("尚未儲存的變更"), QStringLiteral("Unsaved Changes")},
        {QStringLiteral("左邊或右邊的檔案有未儲存的變更。"), QStringLiteral("The left or right file has unsaved changes.")},
        {QStringLiteral("差異"), QStringLiteral("Differences")},
        {QStringLiteral("已開啟的檔案"), QStringLiteral("Open Files")},
        {QStringLiteral("忽略方式"), QStringLiteral("Whitespace mode")},
        {QStringLiteral("忽略："), QStringLiteral("Ignoring: ")},
        {QStringLiteral("最近開啟"), QStringLiteral("Recent")},
        {QStringLiteral("比對中…"), QStringLiteral("Comparing…")},
        {QStringLiteral("沒有已開啟的檔案"), QStringLiteral("No open files")},
        {QStringLiteral("無最近開啟檔案"), QStringLiteral("No recent files")},
        {QStringLiteral("空白數量"), QStringLiteral("Whitespace amount")},
        {QStringLiteral("這個檔案有未儲存的變更。"), QStringLiteral("This file has unsaved changes.")},
        {QStringLiteral("選擇檔案"), QStringLiteral("Choose File")},
        {QStringLiteral("選擇另一個檔案"), QStringLiteral("Choose another file")},
        {QStringLiteral("重新載入兩邊"), QStringLiteral("Reload Both")},
        {QStringLiteral("關閉搜尋"), QStringLiteral("Close Find")},
        {QStringLiteral("覆寫"), QStringLiteral("Overwrite")},
        {QStringLiteral("「%@」已在磁碟上被修改"), QStringLiteral("“%@” Was Changed on Disk")},
        {QStringLiteral("這個檔案在比對視窗讀取後已被修改，可能是其他程式或編輯器的分頁。要以比對視窗的內容覆寫它、重新載入磁碟上的版本，還是取消？"),
         QStringLiteral("This file changed after the comparison read it, by another program or in an editor tab. "
                        "Overwrite it with the comparison's text, reload the version on disk, or cancel?")},
        {QStringLiteral("「%@」已被連結取代"), QStringLiteral("“%@” Was Replaced by a Link")},
        {QStringLiteral("這個名稱現在是連往另一個檔案的連結。比對視窗不會寫入連結指向的檔案；要另存到你選擇的位置嗎？"),
         QStringLiteral("This name is now a link to another file, and the comparison does not write into the file "
                        "a link leads to. Save to a place you choose?")},
        {QStringLiteral("「%@」已被刪除或移動"), QStringLiteral("“%@” Was Deleted or Moved")},
        {QStringLiteral("這個檔案已不在原來的位置。比對視窗不會自行重新建立它；要另存到你選擇的位置嗎？"),
         QStringLiteral("The file is no longer where it was, and the comparison does not make it again on its own. "
                        "Save to a place you choose?")},
        {QStringLiteral("「%@」在編輯器中有未儲存的變更"), QStringLiteral("“%@” Has Unsaved Changes in an Editor")},
        {QStringLiteral("儲存會以比對視窗的內容取代編輯器中的文字；編輯器可以用「還原」取回。要儲存嗎？"),
         QStringLiteral("Saving replaces the editor's text with the comparison's; Undo in the editor brings it back. "
                        "Save?")},
    };
    return entries;
}

} // namespace

DefaultCompareLocalization::DefaultCompareLocalization()
{
    for (const auto& [key, text] : table())
        m_english.insert(key, text);
}

const std::shared_ptr<DefaultCompareLocalization>& DefaultCompareLocalization::shared()
{
    // Never destroyed, so that views released at exit may still hold it.
    static const auto* instance = new std::shared_ptr<DefaultCompareLocalization>(
        std::make_shared<DefaultCompareLocalization>());
    return *instance;
}

QString DefaultCompareLocalization::compareString(const QString& key) const
{
    return m_english.value(key, key);
}

const QStringList& DefaultCompareLocalization::keys()
{
    static const QStringList list = [] {
        QStringList result;
        for (const auto& entry : table())
            result.append(entry.first);
        return result;
    }();
    return list;
}
