/*
 * Gives the compare self-tests their fixture files, a compare host and printable failure details.
 * A test writes bytes, loads and compares them, then turns the resulting lines or hunk kinds into
 * quoted text for its message. The state shared with the runner is its failure counter, which
 * directFailure() raises before it prints.
 */
#include "CompareSelfTestSupport.h"

#include "RunnerOutput.h"
#include "SelfTestRunner.h"

#include <CompareUI/CompareHost.h>
#include <Korvex/CompareHost/EditorCompareErrorPresenter.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/CompareHost/EditorCompareLocalization.h>
#include <Korvex/CompareHost/EditorCompareSyntaxProvider.h>
#include <Korvex/CompareHost/EditorCompareThemeProvider.h>

#include <QFile>

namespace CompareSelfTestSupport {

// False when the file cannot be opened or takes fewer bytes than given; earlier content is
// truncated first.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array, so the result alone does not tell
// them apart.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readText(const QString& path)
{
    return QString::fromUtf8(readBytes(path));
}

void directFailure(const QString& what, const QString& description)
{
    ++SelfTestRunner::failures;
    RunnerOutput::line(description.isEmpty() ? QStringLiteral("FAIL ") + what
                                             : QStringLiteral("FAIL %1: %2").arg(what, description));
}

std::shared_ptr<CompareHost> makeApplicationHost(std::shared_ptr<CompareErrorPresenting> errors)
{
    return std::make_shared<CompareHost>(
        std::make_shared<EditorCompareThemeProvider>(), std::make_shared<EditorCompareLocalization>(),
        std::make_shared<EditorCompareSyntaxProvider>(), std::make_shared<EditorCompareFileService>(),
        errors ? errors : std::make_shared<EditorCompareErrorPresenter>());
}

QString joined(const QStringList& lines)
{
    return lines.join(u'|');
}

QString quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes go first: done last, this step would double the backslash put in for a line
    // feed, printing \\n instead of \n.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    return u'"' + escaped + u'"';
}

QString quotedList(const QStringList& lines)
{
    QStringList items;
    for (const QString& line : lines)
        items << quoted(line);
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

QString kindNames(const DiffResult& diff)
{
    QStringList names;
    for (const DiffHunk& hunk : diff.hunks)
        names << rawValue(hunk.kind);
    return quotedList(names);
}

} // namespace CompareSelfTestSupport
