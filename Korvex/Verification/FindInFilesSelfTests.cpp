// Self-test of find and replace in files where a file's text comes from an open,
// unsaved document, driven partly through the find-in-files window and the
// shell's undo, with the byte scanner, Big5 text and the folder-name search.
#include "ScopedOverride.h"
#include "ScratchFolder.h"
#include "SelfTestRunner.h"

#include "MemoryAuditRunner.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/ReplaceInFilesUndo.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/FindInFiles/FindInFilesController.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/FolderSearch.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/UI/Alert.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace {

// Paths go through the engine's own normalisation, because override keys and result URLs are
// compared in that form.
QUrl standardized(const QString& path)
{
    return FindInFilesEngine::standardizedFileURL(QUrl::fromLocalFile(path));
}

// Finds the file's group with both URLs normalised. Null means that the outcome has no group for
// that file, which the checks use as "not found".
std::shared_ptr<FindInFilesGroup> groupOf(const FindInFilesOutcome& outcome, const QString& path)
{
    const QUrl wanted = standardized(path);
    const auto found = std::find_if(outcome.groups.begin(), outcome.groups.end(), [&](const auto& group) {
        return FindInFilesEngine::standardizedFileURL(group->url) == wanted;
    });
    return found == outcome.groups.end() ? nullptr : *found;
}

// Gives "nil" for a missing or empty group, so it can be compared and printed without a null test
// first.
QString firstLineText(const std::shared_ptr<FindInFilesGroup>& group)
{
    return group && !group->matches.empty() ? group->matches.front().lineText : QStringLiteral("nil");
}

// A file that cannot be opened gives no value, which differs from an empty file and equals no
// expected text.
std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

FindInFilesOutcome search(const QString& root, const FindInFilesOptions& options,
                          const QHash<QUrl, QString>& overrides = {})
{
    return FindInFilesEngine::search(QUrl::fromLocalFile(root), options, overrides);
}

FindInFilesOptions query(const QString& text)
{
    FindInFilesOptions options;
    options.query = text;
    return options;
}

// The window's replace in open-tabs mode over an unsaved document, then the
// shell's undo: the document gets its unsaved text back and the file on disk
// was never written. Answers the document's text after the undo, or why not.
QString replaceAndUndoThroughTheWindow(const QString& filePath, const QString& unsavedText)
{
    // The shared delegate is used when there is one. The local one stands in otherwise and lives
    // until the function returns.
    AppDelegate fallback;
    AppDelegate& shell = AppDelegate::shared() ? *AppDelegate::shared() : fallback;
    // Answers alerts with their first button while this function runs, so that no question waits
    // for a user.
    const ScopedOverride<std::function<int(const Platform::Alert&)>> answers(
        Platform::Alert::answerHookForTesting, [](const Platform::Alert&) { return Platform::Alert::firstButtonReturn; });

    // The pointers to the window and the panel become null if the object is deleted while events
    // are being pumped.
    QPointer<DocumentWindow> window = shell.createDocumentWindowController();
    window->editor().openDocument(QUrl::fromLocalFile(filePath));
    shell.showDocumentWindow(window);
    QString outcome;
    const std::shared_ptr<Document> document = window->editor().document();
    if (!document || !document->fileURL) {
        outcome = QStringLiteral("the file did not open");
    } else {
        // Makes the open document differ from the file and marks it modified, so the replace has
        // unsaved text to work on.
        document->setContent(unsavedText);
        document->isModified = true;
        shell.presentFindInFiles(FindInFilesController::Mode::replace, true);
        QPointer<FindInFilesController> panel = shell.findInFilesController();
        panel->folderField()->clear();
        panel->findField()->setText(QStringLiteral("needle"));
        panel->replaceField()->setText(QStringLiteral("done"));
        panel->replacePressed();
        // The run ends, then the window searches again.
        const bool finished = MemoryAuditRunner::pumpUntil([&] { return !panel || (!panel->isSearching() && panel->lastOutcome()); });
        // Works on a copy, since replace() changes the string in place. For the text the test
        // passes in, this gives "buffer done\nsecond done".
        const QString expected = QString(unsavedText).replace(QStringLiteral("needle"), QStringLiteral("done"));
        // The undo runs only after the replacement is seen in the document. Without this step an
        // untouched document would look like a successful undo.
        if (!finished || document->content() != expected)
            outcome = QStringLiteral("the replace did not reach the document: ") + document->content();
        else
            shell.undoLastReplaceInFiles();
        MemoryAuditRunner::pumpUntil([] { return !ReplaceInFilesUndo::isRunning(); });
        // An earlier failure message is kept; otherwise the document's text after the undo is the
        // answer.
        if (outcome.isEmpty())
            outcome = document->content();
        if (panel)
            panel->close();
    }
    // Clears the modified mark so that closing does not raise the matter of unsaved changes.
    document->isModified = false;
    window->close();
    MemoryAuditRunner::pump(0.05);
    return outcome;
}

} // namespace

void SelfTestRunner::testSearchBuffersAndFolders()
{
    // Declared before the journal override, which points into this folder, so the folder is
    // destroyed only after the override has ended.
    const ScratchFolder scratch(QStringLiteral("searchbuffers"));
    // The replaces below back files up: never into the user's real journal,
    // whose newest run may be the only undo the user has.
    const ScopedOverride<std::optional<QString>> backups(ReplaceJournal::baseDirectoryOverride,
                                                         scratch.filePath(QStringLiteral("Backups")));
    // The searches share this root and the files written below stay in it, so later searches see
    // the earlier files as well. The checks therefore pick out their own file with groupOf().
    const QString root = scratch.path();
    QDir().mkpath(scratch.filePath(QStringLiteral("TargetFolder/SubFolder")));
    QDir().mkpath(scratch.filePath(QStringLiteral("node_modules/SkipFolder")));
    const QString bufferPath = scratch.filePath(QStringLiteral("Buffer.swift"));
    (void)Platform::writeFileAtomically(bufferPath, "disk needle");
    // The buffer has two matches and the file on disk only one, so the match count and the first
    // line tell which of the two was searched.
    const QString unsaved = QStringLiteral("buffer needle\nsecond needle");
    const QHash<QUrl, QString> overrides{{standardized(bufferPath), unsaved}};

    FindInFilesOptions base = query(QStringLiteral("needle"));
    const auto buffered = groupOf(search(root, base, overrides), bufferPath);
    check(buffered && buffered->matches.size() == 2 && firstLineText(buffered) == u"buffer needle",
          QStringLiteral("Find in Files searches unsaved buffer content"), [&] { return firstLineText(buffered); });

    // The flag stays set in base, so the replace below and the text side of the scanner comparison
    // also work on the overrides alone.
    base.openTabsOnly = true;
    const FindInFilesOutcome tabsOnly = search(root, base, overrides);
    check(tabsOnly.groups.size() == 1
              && FindInFilesEngine::standardizedFileURL(tabsOnly.groups[0]->url) == standardized(bufferPath),
          QStringLiteral("Find in Files open-tabs mode only searches open buffers"));

    // The new text of a buffer comes back in updatedBuffers, keyed by the normalised URL, and it
    // is up to the caller to put it into a document.
    const FindInFilesReplaceResult replaced = FindInFilesEngine::replace(
        QUrl::fromLocalFile(root), base, QStringLiteral("done"), false, {}, overrides);
    // Runs before the disk check below, so that check covers both replaces: the engine's and the
    // window's must each leave "disk needle" in the file.
    const QString restored = replaceAndUndoThroughTheWindow(bufferPath, unsaved);
    check(restored == unsaved, QStringLiteral("Open-buffer replace undo restores unsaved tabs"),
          [&] { return restored; });
    check(replaced.updatedBuffers.value(standardized(bufferPath)) == u"buffer done\nsecond done"
              && readUtf8(bufferPath) == u"disk needle",
          QStringLiteral("Replace in Files updates open buffers without writing disk"));

    const QString regexPath = scratch.filePath(QStringLiteral("Regex.swift"));
    (void)Platform::writeFileAtomically(regexPath, "alpha\nbeta alpha beta\nneedles needle");
    FindInFilesOptions multiLine = query(QStringLiteral("alpha\\s+beta"));
    multiLine.regex = true;
    multiLine.multiLine = true;
    const qsizetype multiLineMatches = search(root, multiLine).matchCount();
    check(multiLineMatches > 0, QStringLiteral("Find in Files supports multiline regex"),
          [&] { return QStringLiteral("matches=%1").arg(multiLineMatches); });

    // The file's last line is "needles needle": a plain search finds two places there, a
    // whole-word search only the second.
    FindInFilesOptions wholeWord = query(QStringLiteral("needle"));
    wholeWord.wholeWord = true;
    const auto whole = groupOf(search(root, wholeWord), regexPath);
    check(whole && whole->matches.size() == 1, QStringLiteral("Find in Files whole-word mode works"));

    // The scanner reads UTF-8 files as bytes, line by line; an open document is
    // searched as text. Both must find the same places.
    const auto fromBytes = groupOf(search(root, query(QStringLiteral("needle"))), regexPath);
    std::optional<QString> regexText = readUtf8(regexPath);
    // Passes the file's own text as an open buffer. If the file could not be read the text is
    // empty, nothing is found and the comparison fails.
    const auto fromText = groupOf(search(root, base, {{standardized(regexPath), regexText.value_or(QString())}}),
                                  regexPath);
    // Lists the matches as line:column pairs in the order found, and gives an empty string for a
    // missing group.
    const auto places = [](const std::shared_ptr<FindInFilesGroup>& group) {
        QStringList out;
        for (const FindInFilesMatch& match : group ? group->matches : std::vector<FindInFilesMatch>())
            out.append(QStringLiteral("%1:%2").arg(match.line).arg(match.column));
        return out.join(u',');
    };
    // The list must also be non-empty, since two searches that find nothing would agree as well.
    check(fromBytes && fromText && places(fromBytes) == places(fromText) && !places(fromBytes).isEmpty(),
          QStringLiteral("Find in Files byte scanner and text search agree"),
          [&] { return places(fromBytes) + QStringLiteral(" / ") + places(fromText); });

    // Seven ideographs: two alone (four bytes) read as well in EUC-JP, and the
    // encoding guess rightly takes either.
    const QString big5Path = scratch.filePath(QStringLiteral("Big5.txt"));
    const TextEncoding& big5 = TextEncoding::big5();
    // Starts with the encoding's byte order mark if it has one. If encoding fails the content is
    // left out, so the searches below find nothing and their checks fail.
    const QByteArray big5Bytes = big5.bom.value_or(QByteArray())
                                 + big5.encode(QStringLiteral("\u4E2D\u6587\u6A94\u6848\u7684\u5167\u5BB9 needle"))
                                       .value_or(QByteArray());
    // The file object lives only as long as this if statement, so it is closed and its bytes
    // written out before the search opens the file.
    if (QFile file(big5Path); file.open(QIODevice::WriteOnly))
        file.write(big5Bytes);
    // On failure the detail names the encoding guessed for these bytes, which separates a wrong
    // guess from a failed search.
    check(groupOf(search(root, query(QStringLiteral("\u4E2D\u6587"))), big5Path) != nullptr,
          QStringLiteral("Find in Files searches Big5 content"), [&] {
              return TextEncoding::detectAndDecode(big5Bytes).encoding.name;
          });
    // The query is plain ASCII this time, so what is tested is that the line around the match
    // comes back as readable text.
    const auto big5Group = groupOf(search(root, query(QStringLiteral("needle"))), big5Path);
    check(big5Group && big5Group->matches.size() == 1 && firstLineText(big5Group).contains(u"needle"),
          QStringLiteral("Find in Files decodes non-UTF-8 match lines"), [&] { return firstLineText(big5Group); });

    // The query is in lower case, so finding "TargetFolder" also needs a comparison that ignores
    // case.
    const std::vector<FolderSearchResult> folders =
        FolderSearch::find(QUrl::fromLocalFile(root), QStringLiteral("targetfolder"), false, 2000);
    // Compares the folder's own name exactly; the relative paths serve only for the failure
    // detail.
    const auto named = [&](const QString& name) {
        return std::any_of(folders.begin(), folders.end(), [&](const auto& folder) { return folder.name == name; });
    };
    check(named(QStringLiteral("TargetFolder")) && !named(QStringLiteral("SkipFolder")),
          QStringLiteral("Folder name search finds folders and skips ignored directories"), [&] {
              QStringList paths;
              for (const auto& folder : folders)
                  paths.append(folder.relativePath);
              return paths.join(u',');
          });
}
