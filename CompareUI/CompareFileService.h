#pragma once

#include <CompareCore/CompareFile.h>
#include <Platform/Foundation/Result.h>

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

// What the user allowed a save to pass over, once asked.
struct CompareSaveConsent {
    bool overwriteChange = false;    // the file on disk is another version than the one read
    bool replaceEditorText = false;  // the file is open in an editor with unsaved text
    // The place was chosen in the Save As panel, which asked before replacing
    // a file there: it is written as a new file, whatever it was before.
    bool chosenInPanel = false;
};

// Reading, writing, choosing and listing files for the compare window. Errors
// come back as values; the window hands them to CompareErrorPresenting.
class CompareFileService {
public:
    // The code of the error a file chooser reports when the user cancelled; the
    // window shows every other error and ignores this one.
    static constexpr int userCancelledCode = 3072;
    static bool isUserCancelled(const Platform::Error& error) { return error.code == userCancelledCode; }

    // Why a save did not write: the window asks the user and, where an answer
    // allows it, saves again with that consent. Errors of refusalDomain.
    enum class SaveRefusal {
        changedOnDisk = 1,   // another program changed or replaced the file: overwrite, reload or cancel
        replacedByLink = 2,  // the name now leads to another file through a link: never written through
        vanished = 3,        // deleted or renamed away: saved only where the user chooses
        editorHasUnsavedText = 4,  // open in an editor with text the save would replace
    };
    static inline const QString refusalDomain = QStringLiteral("CompareSaveRefusal");
    static std::optional<SaveRefusal> refusalOf(const Platform::Error& error)
    {
        if (error.domain != refusalDomain || error.code < 1 || error.code > 4)
            return std::nullopt;
        return SaveRefusal(error.code);
    }

    virtual ~CompareFileService() = default;

    // Reads one file and describes it. On failure the side that was to receive
    // the file keeps what it had.
    virtual Platform::Result<CompareFile> loadCompareFile(const QUrl& url) = 0;
    // Writes `text` to file.url; the returned value replaces the side's file
    // description. On failure the side stays modified. Over the file the side
    // read (same url as when it was read or last saved), the write first checks
    // that the file is still the one read and refuses with a SaveRefusal unless
    // `consent` allows what it found; a place chosen in the Save As panel (a new
    // url, or consent.chosenInPanel) is the user's choice and is not checked.
    virtual Platform::Result<CompareFile> saveCompareFile(const CompareFile& file, const QString& text,
                                                          CompareSaveConsent consent = {}) = 0;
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
