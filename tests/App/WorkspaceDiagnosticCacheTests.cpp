#include <Korvex/App/WorkspaceDiagnosticCache.h>

#include <gtest/gtest.h>

namespace {

WorkspaceDiagnostic at(const QString& path, qsizetype line, const QString& message)
{
    LSPDiagnostic diagnostic;
    diagnostic.message = message;
    return {QUrl::fromLocalFile(path), diagnostic, line, 1};
}

QStringList messages(const QList<WorkspaceDiagnostic>& list)
{
    QStringList result;
    for (const WorkspaceDiagnostic& entry : list)
        result.append(entry.diagnostic.message);
    return result;
}

} // namespace

TEST(WorkspaceDiagnosticCache, AFilesReportReplacesItsEntriesAndAnEmptyOneOrAClosedEditorDropsThem)
{
    WorkspaceDiagnosticCache cache;
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/p/b.c"));
    cache.update(b, {at(QStringLiteral("/p/b.c"), 9, QStringLiteral("b9")),
                     at(QStringLiteral("/p/b.c"), 2, QStringLiteral("b2"))});
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/p/a.c"));
    cache.update(a, {at(QStringLiteral("/p/a.c"), 5, QStringLiteral("a5"))});
    // In the list's order: by path, then by line.
    EXPECT_EQ(messages(cache.all()), (QStringList{QStringLiteral("a5"), QStringLiteral("b2"), QStringLiteral("b9")}));

    cache.update(b, {at(QStringLiteral("/p/b.c"), 4, QStringLiteral("b4"))});
    EXPECT_EQ(messages(cache.all()), (QStringList{QStringLiteral("a5"), QStringLiteral("b4")}));
    cache.update(a, {});
    EXPECT_EQ(messages(cache.all()), QStringList{QStringLiteral("b4")});
    cache.forget(b);
    EXPECT_TRUE(cache.all().isEmpty());
}
