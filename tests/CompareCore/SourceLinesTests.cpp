#include <CompareCore/DiffNormalizer.h>
#include <CompareCore/SourceLines.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

TEST(SourceLines, SplitsAsTheNormalizerDoes)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("a"),
        QStringLiteral("a\nb"),
        QStringLiteral("a\nb\n"),
        QStringLiteral("a\r\nb\rc\r\n"),
        QStringLiteral("\r\r\n\n"),
        QStringLiteral("x\n\ny\n\n"),
    };
    for (const QString& text : texts) {
        const SourceLines lines = SourceLines::split(text);
        EXPECT_EQ(lines.toStringList(), DiffNormalizer::splitLines(text)) << text.toStdString();
        EXPECT_EQ(lines.size(), qsizetype(lines.views().size()));
    }
}

// Replacements of every shape, past the point where the lines are joined into
// one text again, leave the lines as a plain list given the same edits holds
// them; a copy taken on the way keeps its own lines after the original has
// moved on and is gone.
TEST(SourceLines, ReplacementsMatchAPlainListAndCopiesKeepTheirLines)
{
    std::mt19937 random(68);
    auto original = std::make_unique<SourceLines>(SourceLines::split(QStringLiteral("one\ntwo\n\nthree\nfour\n")));
    QStringList model = {u"one"_qs, u"two"_qs, QString(), u"three"_qs, u"four"_qs};
    std::vector<std::pair<SourceLines, QStringList>> copies;
    for (int step = 0; step < 200; ++step) {
        const auto from = qsizetype(random() % (model.size() + 1));
        const auto to = from + qsizetype(random() % (model.size() - from + 1));
        QStringList with;
        for (unsigned count = random() % 4; count > 0; --count)
            with.append(random() % 3 == 0 ? QString() : QStringLiteral("s%1-%2").arg(step).arg(count));
        original->replace(from, to, with);
        model = model.first(from) + with + model.sliced(to);
        ASSERT_EQ(original->toStringList(), model) << "step " << step;
        ASSERT_TRUE(*original == model);
        if (step % 40 == 0)
            copies.emplace_back(*original, model);
    }
    original.reset();
    for (const auto& [copy, lines] : copies) {
        EXPECT_EQ(copy.toStringList(), lines);
        EXPECT_TRUE(copy == SourceLines(lines));
    }
}

// A large file's lines cost 16 bytes each: the saved lines, undo steps and a
// diff's copy on another thread share them until one of them is edited.
TEST(SourceLines, CopiesShareTheirLinesUntilOneIsEdited)
{
    const SourceLines original = SourceLines::split(QStringLiteral("a\nb\nc\n"));
    SourceLines copy = original;
    EXPECT_EQ(copy.views().data(), original.views().data());
    copy.replace(1, 2, {u"x"_qs});
    EXPECT_NE(copy.views().data(), original.views().data());
    EXPECT_EQ(copy.toStringList(), (QStringList{u"a"_qs, u"x"_qs, u"c"_qs}));
    EXPECT_EQ(original.toStringList(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
}

TEST(SourceLines, ValuesAndSlicesAreClampedToTheLines)
{
    const SourceLines lines(QStringList{u"a"_qs, u"b"_qs, u"c"_qs});
    EXPECT_EQ(lines.value(1), u"b"_qs);
    EXPECT_EQ(lines.value(-1), QString());
    EXPECT_EQ(lines.value(3), QString());
    EXPECT_EQ(lines.slice(-2, 2), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(lines.slice(2, 9), QStringList{u"c"_qs});
    EXPECT_TRUE(lines.slice(3, 1).isEmpty());
    EXPECT_TRUE(SourceLines(QStringList()).isEmpty());
    EXPECT_EQ(SourceLines(QStringList{QString()}).size(), 1);
}
