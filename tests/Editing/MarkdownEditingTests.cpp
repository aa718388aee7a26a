// The Markdown editing rules without a window: formatting commands, the table
// and link dialogs' answers, edits and clicks coming back from the preview page,
// and the display modes with their transitions.

#include <Korvex/Editing/MarkdownDisplayMode.h>
#include <Korvex/Editing/MarkdownFormatting.h>
#include <Korvex/Editing/MarkdownSourceSync.h>

#include <gtest/gtest.h>

using Platform::TextRange;

namespace {

// Texts mark the selection with « and »; without marks nothing is selected at the end.
std::pair<QString, TextRange> withSelection(const QString& marked)
{
    QString text = marked;
    const qsizetype start = text.indexOf(u'«');
    if (start < 0)
        return {text, {text.size(), 0}};
    text.remove(start, 1);
    const qsizetype end = text.indexOf(u'»');
    text.remove(end, 1);
    return {text, TextRange::fromBounds(start, end)};
}

QString applied(const QString& marked, const char* action, const std::optional<QString>& url = std::nullopt,
                const std::optional<MarkdownFormatting::TableSize>& table = std::nullopt)
{
    const auto [text, selection] = withSelection(marked);
    const auto edit = MarkdownFormatting::edit(QString::fromLatin1(action), text, selection, url, table);
    if (!edit)
        return QStringLiteral("<no edit>");
    QString result = text;
    result.replace(edit->replaced.location, edit->replaced.length, edit->text);
    result.insert(edit->selection.end(), u'»');
    result.insert(edit->selection.location, u'«');
    return result;
}

} // namespace

TEST(MarkdownFormattingTest, EachCommandOnASelectionAndOnAnEmptySelection)
{
    struct Case {
        const char* action;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"bold", "say «hello» now", "say **«hello»** now"},
        {"bold", "say «»now", "say **«»**now"},
        {"italic", "«hello»", "*«hello»*"},
        {"code", "a «b» c", "a `«b»` c"},
        {"codeblock", "«x = 1»", "\n```\n«x = 1»\n```\n"},
        {"codeblock", "«»", "\n```\n«»\n```\n"},
        {"link", "see «docs»", "see [docs](«https://»)"},
        {"link", "«»", "[text](«https://»)"},
        // Line commands prefix the line holding the start of the selection only.
        {"heading", "one\nt«wo\nthree\nfo»ur", "one\n# t«wo\nthree\nfo»ur"},
        {"heading", "«»", "# «»"},
        {"list", "a\nb«»", "a\n- b«»"},
        {"task", "«item»", "- [ ] «item»"},
        {"quote", "x\n«»", "x\n> «»"},
        {"quote", "first line\n«»second", "first line\n> «»second"},
        // UTF-16 arithmetic: a surrogate pair counts two units.
        {"bold", "😀«😀»😀", "😀**«😀»**😀"},
        {"link", "«𝒳»", "[𝒳](«https://»)"},
        {"heading", "😀\n😀«😀»", "😀\n# 😀«😀»"},
        {"table", "«»", "\n| Column 1 | Column 2 |\n| --- | --- |\n| Value | Value |\n| Value | Value |\n«»"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applied(QString::fromUtf8(c.before), c.action), QString::fromUtf8(c.after))
            << c.action << " on " << c.before;
    }
    EXPECT_EQ(applied(QStringLiteral("«a»"), "previewSplit"), QStringLiteral("<no edit>"));
    EXPECT_EQ(applied(QStringLiteral("«a»"), "strike"), QStringLiteral("<no edit>"));
}

TEST(MarkdownFormattingTest, DialogAnswersShapeTheLinkAndTheTable)
{
    EXPECT_EQ(applied(QStringLiteral("«site»"), "link", QStringLiteral("https://example.org")),
              QStringLiteral("[site](«https://example.org»)"));
    EXPECT_EQ(applied(QStringLiteral("x«sel»y"), "table", std::nullopt, MarkdownFormatting::TableSize{1, 3}),
              QStringLiteral("x\n| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n| Value | Value | Value |\n«»y"));

    struct Case {
        const char* answer;
        std::optional<MarkdownFormatting::TableSize> size;
    };
    using Size = MarkdownFormatting::TableSize;
    const Case cases[] = {
        {"2, 2", Size{2, 2}},
        {"3, 4", Size{.rows = 4, .columns = 3}},
        {" 25 , 1 ", Size{.rows = 1, .columns = 20}},
        {"\t+3,\t2\t", Size{.rows = 2, .columns = 3}},
        {"a, 3, 4", Size{.rows = 4, .columns = 3}},
        {",,3,,4,", Size{.rows = 4, .columns = 3}},
        {"0, 2", std::nullopt},
        {"-1, 2", std::nullopt},
        {"3", std::nullopt},
        {"1, 2, 3", std::nullopt},
        {"3 4", std::nullopt},
        {"0x3, 4", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999, 2", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownFormatting::parseTableSize(QString::fromUtf8(c.answer)), c.size) << c.answer;

    EXPECT_EQ(MarkdownFormatting::parseLinkAddress(u"  https://a.b \n"), QStringLiteral("https://a.b"));
    EXPECT_EQ(MarkdownFormatting::parseLinkAddress(u" \n\t"), std::nullopt);

    EXPECT_EQ(MarkdownFormatting::pageCommand(u"table", std::nullopt, Size{.rows = 4, .columns = 3}),
              QStringLiteral("table|4|3"));
    EXPECT_EQ(MarkdownFormatting::pageCommand(u"table", std::nullopt, std::nullopt), QStringLiteral("table"));
    EXPECT_EQ(MarkdownFormatting::pageCommand(u"link", QStringLiteral("https://x.y"), std::nullopt),
              QStringLiteral("link|https://x.y"));
    EXPECT_EQ(MarkdownFormatting::pageCommand(u"link", std::nullopt, std::nullopt), QStringLiteral("link"));
    EXPECT_EQ(MarkdownFormatting::pageCommand(u"bold", std::nullopt, std::nullopt), QStringLiteral("bold"));
}

TEST(MarkdownSourceSyncTest, MinimalEditReplacesOnlyWhatDiffers)
{
    struct Case {
        const char* oldText;
        const char* newText;
        TextRange replaced;
    };
    const Case cases[] = {
        {"abc", "abXc", {2, 0}},
        {"aaa", "aa", {2, 1}},
        {"same", "same", {4, 0}},
        {"", "new", {0, 0}},
        {"old", "", {0, 3}},
        {"# Title\n\nbody", "# New Title\n\nbody", {2, 0}},
        // Prefix and suffix never overlap: "abab" → "ab" keeps the prefix.
        {"abab", "ab", {2, 2}},
        // A changed emoji: both of its units differ from the other's.
        {"x😀y", "x😁y", {2, 1}},
    };
    for (const Case& c : cases) {
        const QString oldText = QString::fromUtf8(c.oldText);
        const QString newText = QString::fromUtf8(c.newText);
        const MarkdownSourceSync::Replacement edit = MarkdownSourceSync::minimalEdit(oldText, newText);
        EXPECT_EQ(edit.replaced, c.replaced) << c.oldText << " -> " << c.newText;
        QString result = oldText;
        result.replace(edit.replaced.location, edit.replaced.length, edit.text);
        EXPECT_EQ(result, newText);
    }
}

TEST(MarkdownSourceSyncTest, ClickedTextFindsItsSource)
{
    struct Case {
        const char* source;
        const char* clicked;
        std::optional<TextRange> found;
    };
    const Case cases[] = {
        // First occurrence in any letter case, even before the heading's own line.
        {"the title is\n# Title", "Title", TextRange{4, 5}},
        {"# Heading\n\ntext", "\n  \t heading \nsecond", TextRange{2, 7}},
        {"xyz", "x y z", TextRange{0, 3}},
        {"ab", "a b", std::nullopt},
        {"a b", "a b", TextRange{0, 3}},
        {"anything", " \n\t", std::nullopt},
        {"anything", "", std::nullopt},
        {"nothing here", "missing", std::nullopt},
        {"😀 Ünïcode", "ünïcode", TextRange{3, 7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkdownSourceSync::sourceRangeForClick(QString::fromUtf8(c.source), QString::fromUtf8(c.clicked)),
                  c.found)
            << c.clicked;
    }
}

TEST(MarkdownDisplayModeTest, PreviewButtonsFollowTheirTable)
{
    using S = MarkdownDisplayState;
    struct Case {
        const char* name;
        S from;
        S to;
        std::optional<bool> autoOpen;
    };
    const Case cases[] = {
        {"previewSplit", S::editorOnly(), S::split(), true},
        {"preview", S::editorOnly(), S::split(), true},
        {"previewSplit", S::split(), S::editorOnly(), false},
        {"previewSplit", S::editablePreview(), S::editorOnly(), false},
        {"previewSplit", S::previewAlone(), S::split(), true},
        {"previewSplit", S::editablePreviewAlone(), S::split(), true},
        {"previewFull", S::editorOnly(), S::previewAlone(), true},
        {"previewFull", S::split(), S::previewAlone(), true},
        {"previewFull", S::editablePreview(), S::previewAlone(), true},
        {"previewFull", S::previewAlone(), S::editorOnly(), false},
        {"previewFull", S::editablePreviewAlone(), S::editorOnly(), false},
    };
    for (const Case& c : cases) {
        const auto transition = MarkdownDisplayModes::previewButton(c.from, QString::fromLatin1(c.name));
        ASSERT_TRUE(transition) << c.name;
        EXPECT_EQ(transition->state, c.to) << c.name;
        EXPECT_EQ(transition->autoOpen, c.autoOpen) << c.name;
        EXPECT_FALSE(transition->beep);
    }
    EXPECT_FALSE(MarkdownDisplayModes::previewButton(S::split(), u"bold"));
}

TEST(MarkdownDisplayModeTest, SwitchesFollowTheirTables)
{
    using S = MarkdownDisplayState;
    struct Case {
        S from;
        S afterPreviewOnly;
        S afterEditable;
    };
    const Case cases[] = {
        {S::editorOnly(), S::previewAlone(), S::editablePreview()},
        {S::split(), S::previewAlone(), S::editablePreview()},
        {S::previewAlone(), S::split(), S::editablePreview()},
        {S::editablePreview(), S::editablePreviewAlone(), S::split()},
        // Preview-only off also ends the editable page.
        {S::editablePreviewAlone(), S::split(), S::split()},
    };
    for (const Case& c : cases) {
        const MarkdownDisplayTransition previewOnly = MarkdownDisplayModes::togglePreviewOnly(c.from, true);
        EXPECT_EQ(previewOnly.state, c.afterPreviewOnly);
        EXPECT_EQ(previewOnly.autoOpen, std::nullopt);
        EXPECT_EQ(MarkdownDisplayModes::toggleEditable(c.from, true).state, c.afterEditable);
    }
    // Any other document: both switches beep and change nothing.
    for (const S from : {S::editorOnly(), S::split()}) {
        EXPECT_EQ(MarkdownDisplayModes::togglePreviewOnly(from, false), (MarkdownDisplayTransition{from, {}, true}));
        EXPECT_EQ(MarkdownDisplayModes::toggleEditable(from, false), (MarkdownDisplayTransition{from, {}, true}));
    }
    EXPECT_EQ(MarkdownDisplayModes::show(MarkdownPreviewMode::full),
              (MarkdownDisplayTransition{S::previewAlone(), true, false}));
    EXPECT_EQ(MarkdownDisplayModes::leavePreviewOnly(S::editablePreviewAlone()), S::split());
    EXPECT_EQ(MarkdownDisplayModes::leavePreviewOnly(S::editablePreview()), S::editablePreview());
    EXPECT_FALSE(S::previewAlone().textShown());
    EXPECT_TRUE(S::editablePreview().textShown());
    EXPECT_TRUE((S{false, true, false}).textShown());
}
