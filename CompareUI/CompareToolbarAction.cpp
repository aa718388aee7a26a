/*
 * Maps toolbar actions to their names, symbols, tool tip keys and integer tags, and back from
 * names and tags. One table holds the texts, and the enum's value is its index, so table, enum and
 * allCompareToolbarActions must keep the same order.
 */
#include "CompareToolbarAction.h"

namespace {

// The first two texts are read as Latin-1 and must stay ASCII; the key is UTF-16 because it holds
// Chinese text.
struct ActionInfo {
    const char* raw;
    const char* symbol;
    const char16_t* toolTipKey;
};

// Indexed by the enum's value, which is also the tag.
constexpr std::array<ActionInfo, 14> infos{{
    {"newComparison", "doc.on.doc", u"新增比對…"},
    {"recompare", "arrow.clockwise", u"重新比對"},
    {"stop", "square.fill", u"停止"},
    {"ignore", "line.3.horizontal.decrease.circle", u"忽略選項"},
    {"previous", "chevron.up", u"上一個差異"},
    {"next", "chevron.down", u"下一個差異"},
    {"copyRight", "arrow.right", u"複製左 → 右"},
    {"copyLeft", "arrow.left", u"複製右 → 左"},
    {"swap", "arrow.left.arrow.right", u"交換左右"},
    {"save", "square.and.arrow.down", u"儲存"},
    {"changes", "list.bullet", u"變更清單"},
    {"find", "magnifyingglass", u"搜尋"},
    {"syntax", "textformat", u"語法高亮"},
    {"more", "ellipsis", u"更多"},
}};

// The index is not checked, so the action must be one of the enumerators.
const ActionInfo& info(CompareToolbarAction action)
{
    return infos[std::size_t(action)];
}

} // namespace

QString rawValue(CompareToolbarAction action)
{
    return QString::fromLatin1(info(action).raw);
}

std::optional<CompareToolbarAction> compareToolbarActionFromRawValue(QStringView raw)
{
    for (CompareToolbarAction action : allCompareToolbarActions) {
        if (raw == QLatin1StringView(info(action).raw))
            return action;
    }
    return std::nullopt;
}

std::optional<CompareToolbarAction> compareToolbarActionFromTag(int tag)
{
    // Checked before indexing: 13 gives the last action, while 14 and -1 give none.
    if (tag < 0 || tag >= int(allCompareToolbarActions.size()))
        return std::nullopt;
    return allCompareToolbarActions[std::size_t(tag)];
}

int tag(CompareToolbarAction action)
{
    return int(action);
}

QString symbolName(CompareToolbarAction action)
{
    return QString::fromLatin1(info(action).symbol);
}

// Returns the key itself; no translation takes place here.
QString toolTipKey(CompareToolbarAction action)
{
    return QString::fromUtf16(info(action).toolTipKey);
}
