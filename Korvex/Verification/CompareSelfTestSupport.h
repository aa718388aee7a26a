#pragma once

#include <CompareCore/DiffResult.h>
#include <CompareUI/CompareErrorPresenting.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class CompareHost;

// What the compare self-tests share: fixture files, the application's
// compare host and the printed forms of their failure details.
namespace CompareSelfTestSupport {

bool writeBytes(const QString& path, const QByteArray& bytes);
// The file as UTF-8 text; the empty text when it cannot be read.
QString readText(const QString& path);
QByteArray readBytes(const QString& path);

// A line the test prints itself: counted as a failure, with ": description" when there is one.
void directFailure(const QString& what, const QString& description);

// A host made of the application's adapters; `errors` replaces the alert-showing presenter.
std::shared_ptr<CompareHost> makeApplicationHost(std::shared_ptr<CompareErrorPresenting> errors = nullptr);

// Lines joined with a vertical bar.
QString joined(const QStringList& lines);
// The lines as a bracketed list of quoted lines: ["A", "B"].
QString quotedList(const QStringList& lines);
// The text in double quotes with line feeds and carriage returns written as \n and \r.
QString quoted(const QString& text);
// The hunks' kind names as a bracketed list of quoted names.
QString kindNames(const DiffResult& diff);

// Records every presented error instead of showing it.
class RecordingCompareErrorPresenter final : public CompareErrorPresenting {
public:
    void presentCompareError(const Platform::Error& error, QWidget*) override { errors << error.description; }
    QStringList errors;
};

} // namespace CompareSelfTestSupport
