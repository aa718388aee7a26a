#pragma once

#include <CompareCore/CompareFile.h>
#include <Platform/Foundation/Result.h>

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

// Reading, writing, choosing and listing files for the compare window. Errors
// come back as values; the window hands them to CompareErrorPresenting.
class CompareFileService {
public:
    // The code of the error a file chooser reports when the user cancelled; the
    // window shows every other error and ignores this one.
    static constexpr int userCancelledCode = 3072;
    static bool isUserCancelled(const Platform::Error& error) { return error.code == userCancelledCode; }

    virtual ~CompareFileService() = default;

    // Reads one file and describes it. On failure the side that was to receive
    // the file keeps what it had.
    virtual Platform::Result<CompareFile> loadCompareFile(const QUrl& url) = 0;
    // Writes `text` to file.url; the returned value replaces the side's file
    // description. On failure the side stays modified.
    virtual Platform::Result<CompareFile> saveCompareFile(const CompareFile& file, const QString& text) = 0;
    // Whether the file can be compared as plain text.
    virtual bool canCompare(const QUrl& url) = 0;
    // Lets the user choose one file, as a sheet of `window` when one is given,
    // starting in the folder of `current`. The completion runs once, on the
    // main thread, with the chosen file or an error (userCancelledCode for a
    // cancel).
    virtual void chooseCompareFile(QWidget* window, const std::optional<QUrl>& current,
                                   std::function<void(Platform::Result<QUrl>)> completion) = 0;
    // Files open elsewhere in the application, at most `limit`.
    virtual QList<QUrl> openCompareFiles(int limit) = 0;
    // Recently opened files, at most `limit`.
    virtual QList<QUrl> recentCompareFiles(int limit) = 0;
};
