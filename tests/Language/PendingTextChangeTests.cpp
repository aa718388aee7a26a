/*
 * Checks that a run of edits can be folded into one replaced span between the text last sent and
 * the current text. Each edit changes a string and is reported to the span, and the span is then
 * applied to the sent text, which must give the current one. A second test checks which further
 * edits count as near the span.
 */
#include <Korvex/Language/PendingTextChange.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

using Platform::TextChange;

namespace {

// Applies an edit to `text` and returns it as a storage announces it.
TextChange edit(QString& text, qsizetype location, qsizetype removed, const QString& inserted)
{
    // The removed length is reported as it was asked for, so callers must keep the range inside
    // the text.
    text.replace(location, removed, inserted);
    return TextChange{location, removed, inserted.size()};
}

// What the span says the sent text turned into.
QString applied(const QString& sent, const QString& current, const PendingTextChange& pending)
{
    QString result = sent;
    // Nothing before the span has changed, so one start serves both texts, while the two lengths
    // may differ. After inserting "x" at 10 and replacing 2..5 with "yy", the smallest span turns
    // "23456789" into "yy56789x".
    result.replace(pending.start(), pending.sentLength(), current.mid(pending.start(), pending.currentLength()));
    return result;
}

} // namespace

TEST(PendingTextChange, OneSpanCarriesTheSentTextToTheCurrentOne)
{
    struct Step {
        qsizetype location;
        qsizetype removed;
        const char* inserted;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Locations refer to the text as the earlier steps left it. In the backspacing case "ab" goes
    // in at 4, both letters are deleted again, and the last step removes the sent "3", so the span
    // must grow to the left.
    const Case cases[] = {
        {"typing forward", {{4, 0, "a"}, {5, 0, "b"}, {6, 0, "c"}}},
        {"typing then backspacing past the start", {{4, 0, "ab"}, {5, 1, ""}, {4, 1, ""}, {3, 1, ""}}},
        {"an edit before the span", {{10, 0, "x"}, {2, 3, "yy"}}},
        {"an edit after the span", {{2, 0, "x"}, {12, 2, "zzz"}}},
        {"an edit over the span's end", {{4, 2, "a"}, {3, 5, ""}}},
        {"an edit covering the span", {{6, 1, "q"}, {1, 12, "r"}}},
        {"a deletion to the end", {{0, 0, "s"}, {5, 15, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sent = QStringLiteral("0123456789abcdefghij");
        QString current = sent;
        PendingTextChange pending;
        EXPECT_TRUE(pending.isEmpty());
        for (const Step& step : c.steps)
            pending.add(edit(current, step.location, step.removed, QString::fromLatin1(step.inserted)));
        EXPECT_EQ(applied(sent, current, pending), current);
        pending.clear();
        EXPECT_TRUE(pending.isEmpty());
    }

    // Many random edits anywhere, checked after each one.
    QRandomGenerator random(42);
    const QString sent = QStringLiteral("The quick brown fox\njumps over\nthe lazy dog.\n");
    QString current = sent;
    PendingTextChange pending;
    for (int i = 0; i < 500; ++i) {
        // bounded() excludes its upper limit, so the added one allows an edit at the very end. The
        // removed length runs from 0 to 4 and stops at the end of the text.
        const qsizetype location = random.bounded(qint64(current.size() + 1));
        const qsizetype removed = random.bounded(qint64(std::min<qsizetype>(4, current.size() - location) + 1));
        const QString inserted = QString(random.bounded(4), QChar(u'a' + random.bounded(26)));
        pending.add(edit(current, location, removed, inserted));
        ASSERT_EQ(applied(sent, current, pending), current) << "after edit " << i;
        ASSERT_GE(pending.start(), 0);
        ASSERT_LE(pending.sentEnd(), sent.size());
    }
}

// An edit joins the span when it touches it or lies within the reach of either end.
TEST(PendingTextChange, AnEditIsNearWithinTheReachOfTheSpan)
{
    PendingTextChange pending;
    // An empty span is near nothing, however wide the reach.
    EXPECT_FALSE(pending.isNear(TextChange{0, 0, 1}, 100));
    // Units 100..110 of the sent text became 100..105 of the current one.
    pending.add(TextChange{100, 10, 5});
    struct Case {
        const char* name;
        TextChange change;
        bool near;
    };
    // Locations are in the current text, where the span is 100..105, and the reach is 20. After
    // it, 125 is the last near place. Before it, the end of the edit counts: 70 + 10 = 80 is just
    // near, 69 + 10 = 79 is not.
    const Case cases[] = {
        {"inside", {102, 1, 0}, true},
        {"at the end", {105, 0, 3}, true},
        {"just within reach after", {125, 0, 1}, true},
        {"just past reach after", {126, 0, 1}, false},
        {"just within reach before", {70, 10, 0}, true},
        {"just past reach before", {69, 10, 0}, false},
        {"covering the span", {0, 500, 0}, true},
        {"far before", {0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pending.isNear(c.change, 20), c.near);
    }
}
