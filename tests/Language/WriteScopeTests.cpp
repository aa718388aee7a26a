// Where a write the user did not choose file by file may go: judged at the place
// the system resolves the name to, links first and ".." after them.
#include <Korvex/Language/WriteScope.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(WriteScope, AFileIsJudgedWhereTheSystemWouldWriteIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = QFileInfo(root.path()).canonicalFilePath();
    const auto at = [&](const QString& name) { return base + u'/' + name; };
    for (const char* folder : {"work/sub/deeper", "elsewhere/sub"})
        ASSERT_TRUE(QDir().mkpath(at(QString::fromLatin1(folder))));
    for (const char* file : {"work/own.c", "work/x.c", "work/sub/x.c", "elsewhere/victim.c", "work/victim.c"}) {
        QFile made(at(QString::fromLatin1(file)));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(at(QStringLiteral("work/sub/deeper")), at(QStringLiteral("work/inner"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("elsewhere/sub")), at(QStringLiteral("work/outer"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("elsewhere/victim.c")), at(QStringLiteral("work/link.c"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("work")), at(QStringLiteral("elsewhere/back"))));
    const WriteScope scope(at(QStringLiteral("work")), QUrl::fromLocalFile(at(QStringLiteral("work/own.c"))));

    using Placement = WriteScope::Placement;
    const struct {
        const char* named;  // under the temporary folder, as a server spells it
        Placement placement;
        const char* realPath;
    } cases[] = {
        {"work/x.c", Placement::inside, "work/x.c"},
        {"work/sub/../x.c", Placement::inside, "work/x.c"},
        {"work/inner/../x.c", Placement::inside, "work/sub/x.c"},
        {"work/outer/../victim.c", Placement::linkedOutside, "elsewhere/victim.c"},
        {"work/link.c", Placement::linkedOutside, "elsewhere/victim.c"},
        {"work/missing.c", Placement::inside, "work/missing.c"},
        {"elsewhere/victim.c", Placement::outside, "elsewhere/victim.c"},
        {"elsewhere/back/x.c", Placement::inside, "work/x.c"},
        {"work/../work/own.c", Placement::inside, "work/own.c"},
    };
    for (const auto& c : cases) {
        const QString named = at(QString::fromLatin1(c.named));
        // A URL built from text keeps its "..", as one a server sends does.
        const QUrl url(QUrl::fromLocalFile(base).toString() + u'/' + QString::fromLatin1(c.named));
        ASSERT_EQ(url.toLocalFile(), named) << c.named;
        const WriteScope::Judgement judged = scope.judge(url);
        EXPECT_EQ(judged.placement, c.placement) << c.named;
        EXPECT_EQ(judged.realPath, at(QString::fromLatin1(c.realPath))) << c.named;
    }

    // The document's own file stays its own after another program put a link in
    // its place: named by its own path it is in, the link's target is not.
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("work/own.c"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("elsewhere/victim.c")), at(QStringLiteral("work/own.c"))));
    EXPECT_EQ(scope.judge(QUrl::fromLocalFile(at(QStringLiteral("work/own.c")))).placement, Placement::inside);
    EXPECT_EQ(scope.judge(QUrl::fromLocalFile(at(QStringLiteral("elsewhere/victim.c")))).placement, Placement::outside);
}
