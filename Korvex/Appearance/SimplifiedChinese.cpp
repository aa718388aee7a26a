/*
 * Converts text in two passes: ICU changes the characters, then a phrase list changes the wording.
 * The phrases are spelled in simplified characters, so they can match only what the first pass has
 * already converted. The transliterator and the sorted list are each built on first use and kept
 * for the process.
 */
#include "SimplifiedChinese.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using Phrase = std::pair<QString, QString>;

// In their stored order; applied longest first (stable), each to the result of
// the ones before.
const char16_t* const kPhrases[][2] = {
    {u"档案总管理", u"文件总管理"}, {u"档案", u"文件"},       {u"资料夹", u"文件夹"},
    {u"资料", u"数据"},             {u"搜寻", u"搜索"},       {u"搜寻结果", u"搜索结果"},
    {u"搜寻历史", u"搜索历史"},     {u"外挂", u"插件"},       {u"巨集", u"宏"},
    {u"资讯", u"信息"},             {u"网路", u"网络"},       {u"预设", u"默认"},
    {u"程式", u"程序"},             {u"影像", u"图像"},       {u"记忆体", u"内存"},
    {u"字串", u"字符串"},           {u"偏好设定", u"首选项"}, {u"设定", u"设置"},
    {u"作业系统", u"操作系统"},     {u"萤幕", u"屏幕"},       {u"游标", u"光标"},
    {u"选取", u"选择"},             {u"贴上", u"粘贴"},       {u"剪下", u"剪切"},
    {u"复原", u"撤销"},             {u"储存", u"保存"},       {u"载入", u"加载"},
    {u"汇入", u"导入"},             {u"输出", u"导出"},       {u"开启", u"打开"},
    {u"重新载入", u"重新加载"},     {u"分页", u"标签页"},     {u"视窗", u"窗口"},
    {u"检视", u"视图"},             {u"说明", u"帮助"},       {u"醒目显示", u"高亮显示"},
    {u"符合项目", u"匹配项"},       {u"正规表示法", u"正则表达式"}, {u"跨档", u"跨文件"},
    {u"取代", u"替换"},             {u"状态列", u"状态栏"},   {u"空白字元", u"空白字符"},
    {u"字型", u"字体"},
};

// Counts characters as a reader sees them rather than UTF-16 units. The finder returns -1 past the
// end, which stops the loop, and an empty text gives 0.
qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

const QList<Phrase>& orderedPhrases()
{
    static const QList<Phrase> phrases = [] {
        QList<Phrase> list;
        for (const auto& pair : kPhrases)
            list.append({QString::fromUtf16(pair[0]), QString::fromUtf16(pair[1])});
        // Longest first lets "偏好设定" become "首选项"; were "设定" replaced earlier, the text would read
        // "偏好设置" and the longer phrase would no longer match. Stability matters between equal
        // lengths: in "跨档案" the stored order applies "档案" first and gives "跨文件", while "跨档" first
        // would give "跨文件案".
        std::stable_sort(list.begin(), list.end(), [](const Phrase& a, const Phrase& b) {
            return graphemeCount(a.first) > graphemeCount(b.first);
        });
        return list;
    }();
    return phrases;
}

// One transliterator for the process; ICU does not promise that concurrent
// transliterate calls on one instance are safe, so they take turns.
class Transform {
public:
    static Transform& shared()
    {
        static Transform instance;
        return instance;
    }

    // Returns no value when there is no transliterator, which leaves the fallback to the caller.
    std::optional<QString> apply(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        if (!m_transliterator)
            return std::nullopt;
        // The buffer is ICU's own copy, changed in place, so the caller's string stays as it was
        // and the result may differ in length.
        icu::UnicodeString buffer(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
        m_transliterator->transliterate(buffer);
        return QString(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
    }

private:
    Transform()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString(u"Traditional-Simplified"), UTRANS_FORWARD, status));
        // Clearing the pointer is what apply() tests for. Creation is not tried again, so the
        // warning appears at most once per process.
        if (U_FAILURE(status)) {
            qWarning("ICU has no Traditional-Simplified transliterator: %s", u_errorName(status));
            m_transliterator.reset();
        }
    }

    std::mutex m_mutex;
    std::unique_ptr<icu::Transliterator> m_transliterator;
};

} // namespace

QString simplifiedChinese(const QString& text)
{
    // Without ICU the text goes on unconverted, and the phrases still run over it.
    QString result = Transform::shared().apply(text).value_or(text);
    for (const Phrase& phrase : orderedPhrases())
        result.replace(phrase.first, phrase.second, Qt::CaseSensitive);
    return result;
}
