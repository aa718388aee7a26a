// The compare window at its edges, through the application's file adapter and
// a real compare window that is never shown: the size limit, folders, empty,
// read-only and UTF-16 files; line endings, empty sides and single-sided
// comparisons; file handles, rapid re-comparison and the ignore toggles; a
// merge into a read-only side; swapping, find wrapping and the minimum size.
#include "SelfTestRunner.h"

#include "CompareSelfTestSupport.h"
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "ScratchFolder.h"

#include <CompareUI/CompareHost.h>
#include <CompareUI/ComparePaneHeaderView.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <Korvex/CompareHost/EditorCompareFileError.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/Documents/Document.h>

#include <QFile>
#include <QLayout>
#include <QStringDecoder>

#include <algorithm>

using namespace CompareSelfTestSupport;

namespace {

class CompareEdgeRun {
public:
    explicit CompareEdgeRun(const ScratchFolder& scratch)
        : m_scratch(scratch), m_window(std::make_unique<CompareWindowController>(makeApplicationHost())),
          m_view(m_window->compareViewController())
    {
        // Sides changed by a merge are replaced without asking.
        m_view->confirmDiscardHandlerForTesting = [] { return true; };
    }

    ~CompareEdgeRun()
    {
        QFile::setPermissions(path("readonly.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        m_view->releaseDocuments();
        m_window->window()->close();
    }

    void loading();
    void lineEndingsAndSingleSides();
    void handlesTogglesAndReadOnlyMerge();
    void swapFindAndMinimumSize();

private:
    QString path(const char* name) const { return m_scratch.filePath(QString::fromUtf8(name)); }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(path(name)); }
    QStringList lines(DiffSide side) const { return m_view->pane(side)->document().sourceLines().toStringList(); }
    qsizetype hunkCount() const { return qsizetype(m_view->diffResult().hunks.size()); }
    QString hunksDetail() const { return QStringLiteral("hunks=%1").arg(hunkCount()); }

    CompareFile load(const char* name);
    void save(const CompareFile& file, const QString& text);
    bool diffDone(const QString& name);

    const ScratchFolder& m_scratch;
    EditorCompareFileService m_files;
    std::unique_ptr<CompareWindowController> m_window;
    CompareViewController* m_view;
    CompareFile m_empty;
    CompareFile m_readOnly;
    CompareFile m_hello;
};

// A file that does not load is reported once; the run goes on with an empty
// stand-in, so the checks on it fail on their own.
CompareFile CompareEdgeRun::load(const char* name)
{
    auto loaded = m_files.loadCompareFile(url(name));
    if (loaded)
        return *loaded;
    directFailure(QStringLiteral("Compare edge fixture loads"),
                  QString::fromUtf8(name) + QStringLiteral(": ") + loaded.error().description);
    return CompareFile{url(name), QString::fromUtf8(name), QString(), QStringLiteral("txt"), QStringLiteral("UTF-8"),
                       QStringLiteral("LF"), QStringLiteral("\n"), true, 0, false, nullptr};
}

void CompareEdgeRun::save(const CompareFile& file, const QString& text)
{
    if (auto saved = m_files.saveCompareFile(file, text); !saved)
        directFailure(QStringLiteral("Compare edge fixture saves"), saved.error().description);
}

bool CompareEdgeRun::diffDone(const QString& name)
{
    const bool done = MemoryAuditRunner::pumpUntil([this] { return !m_view->isComparingForTesting(); });
    SelfTestRunner::check(done, name);
    return done;
}

void CompareEdgeRun::loading()
{
    // One byte over the limit, made by extending an empty file: a wrong error
    // is told apart from no error.
    {
        QFile tooLarge(path("too-large.txt"));
        if (tooLarge.open(QIODevice::WriteOnly))
            tooLarge.resize(EditorCompareFileService::maxFileSize + 1);
    }
    if (const auto loaded = m_files.loadCompareFile(url("too-large.txt")); !loaded) {
        if (EditorCompareFileError::is(loaded.error(), EditorCompareFileError::Code::tooLarge))
            RunnerOutput::line(QStringLiteral("PASS Compare rejects files just over the 20 MB limit"));
        else
            directFailure(QStringLiteral("Compare reports the correct 20 MB error"), loaded.error().description);
    } else {
        SelfTestRunner::check(false, QStringLiteral("Compare rejects files just over the 20 MB limit"));
    }
    QFile::remove(path("too-large.txt"));

    if (!m_files.loadCompareFile(QUrl::fromLocalFile(m_scratch.path())))
        RunnerOutput::line(QStringLiteral("PASS Compare rejects folders"));
    else
        SelfTestRunner::check(false, QStringLiteral("Compare rejects folders"));

    writeBytes(path("empty.txt"), QByteArray());
    m_empty = load("empty.txt");
    SelfTestRunner::check(m_empty.text.isEmpty() && !m_empty.hasTrailingNewline,
                          QStringLiteral("Compare loads an empty file without a phantom newline"));

    writeBytes(path("readonly.txt"), "read only\n");
    QFile::setPermissions(path("readonly.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    m_readOnly = load("readonly.txt");
    SelfTestRunner::check(m_readOnly.isReadOnly, QStringLiteral("Compare marks a read-only file"));

    const QString utf16Text = QString::fromUtf8("\u7B2C\u4E00\u884C\nsecond \U0001F600\n");
    QByteArray utf16Bytes("\xFF\xFE", 2);
    for (const QChar unit : utf16Text) {
        utf16Bytes.append(char(unit.unicode() & 0xFF));
        utf16Bytes.append(char(unit.unicode() >> 8));
    }
    writeBytes(path("utf16.txt"), utf16Bytes);
    const CompareFile utf16 = load("utf16.txt");
    SelfTestRunner::check(utf16.text == utf16Text, QStringLiteral("Compare decodes UTF-16 text"), [&] { return utf16.text; });
    SelfTestRunner::check(utf16.encodingName.toUpper().contains(u"UTF-16"), QStringLiteral("Compare reports the UTF-16 encoding"),
                          [&] { return utf16.encodingName; });
    const QString changed = QString::fromUtf8("\u66F4\u65B0\nsecond \U0001F600\n");
    save(utf16, changed);
    const QByteArray bytes = readBytes(path("utf16.txt"));
    const bool bom = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    SelfTestRunner::check(bom, QStringLiteral("Saving keeps the UTF-16 BOM"));
    QStringDecoder decoder(bytes.startsWith("\xFE\xFF") ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                           QStringDecoder::Flag::Stateless);
    const QString decoded = bom ? decoder.decode(bytes.sliced(2)) : QString();
    SelfTestRunner::check(!decoder.hasError() && decoded == changed, QStringLiteral("UTF-16 text survives a save round-trip"));

    writeBytes(path("no-newline.txt"), "a\nb");
    const CompareFile noNewline = load("no-newline.txt");
    SelfTestRunner::check(!noNewline.hasTrailingNewline, QStringLiteral("Compare records a missing trailing newline"));
    save(noNewline, QStringLiteral("x\ny"));
    const QString back = readText(path("no-newline.txt"));
    SelfTestRunner::check(back == u"x\ny", QStringLiteral("Saving keeps a missing trailing newline"),
                          [&] { return quoted(back); });
}

void CompareEdgeRun::lineEndingsAndSingleSides()
{
    writeBytes(path("crlf-left.txt"), "alpha\r\nbeta\r\ngamma\r\n");
    writeBytes(path("crlf-right.txt"), "alpha\r\nBETA\r\ngamma\r\n");
    m_view->install(load("crlf-left.txt"), load("crlf-right.txt"));
    diffDone(QStringLiteral("CRLF compare diff completes"));
    SelfTestRunner::check(m_view->leftPane()->document().lineEnding() == u"\r\n",
                          QStringLiteral("Compare records CRLF line endings"));
    SelfTestRunner::check(hunkCount() == 1, QStringLiteral("CRLF fixture produces one hunk"), [&] { return hunksDetail(); });
    m_view->selectHunkForTesting(0);
    m_view->copyCurrentHunkForTesting(DiffSide::right);
    diffDone(QStringLiteral("CRLF merge diff completes"));
    SelfTestRunner::check(m_view->saveAll(), QStringLiteral("CRLF merge saves"));
    const QString crlf = readText(path("crlf-right.txt"));
    SelfTestRunner::check(crlf == u"alpha\r\nbeta\r\ngamma\r\n",
                          QStringLiteral("CRLF and the trailing newline survive merge/save"), [&] { return quoted(crlf); });

    writeBytes(path("hello.txt"), "hello\n");
    m_hello = load("hello.txt");
    m_view->install(m_empty, m_hello);
    diffDone(QStringLiteral("Empty-vs-content diff completes"));
    const auto& hunks = m_view->diffResult().hunks;
    SelfTestRunner::check(hunks.size() == 1 && hunks.front().kind == DiffKind::insert,
                          QStringLiteral("Empty vs content is one insert hunk"),
                          [&] { return QStringLiteral("hunks=") + kindNames(m_view->diffResult()); });
    const auto& leftRows = m_view->leftPane()->document().rowMap();
    SelfTestRunner::check(std::ranges::any_of(leftRows, [](const auto& row) { return !row; }),
                          QStringLiteral("The empty left side gets a filler row"));
    m_view->selectHunkForTesting(0);
    m_view->copyCurrentHunkForTesting(DiffSide::left);
    diffDone(QStringLiteral("Empty-side merge diff completes"));
    SelfTestRunner::check(lines(DiffSide::left) == QStringList{u"hello"_qs}, QStringLiteral("Copying into an empty side fills it"),
                          [&] { return joined(lines(DiffSide::left)); });
    SelfTestRunner::check(hunkCount() == 0, QStringLiteral("Filling the empty side removes the difference"));

    m_view->install(m_empty, m_empty);
    diffDone(QStringLiteral("Empty files diff completes"));
    SelfTestRunner::check(hunkCount() == 0 && m_view->hasDocuments(), QStringLiteral("Two empty files compare as identical"));

    m_view->install(m_hello, m_hello);
    diffDone(QStringLiteral("Same file diff completes"));
    SelfTestRunner::check(hunkCount() == 0, QStringLiteral("The same file on both sides has no differences"));

    writeBytes(path("single-left.txt"), "one\n");
    writeBytes(path("single-right.txt"), "one\ntwo\n");
    const QUrl singleLeft = url("single-left.txt");
    const QUrl singleRight = url("single-right.txt");
    auto loadFailed = [](const Platform::Result<void>& loaded) {
        if (!loaded)
            SelfTestRunner::check(false, QStringLiteral("Single-sided compare fixtures load"),
                                  [&] { return loaded.error().description; });
        return !loaded;
    };
    if (loadFailed(m_view->loadSingle(singleLeft, DiffSide::left)))
        return;
    SelfTestRunner::check(m_view->leftURL() == singleLeft && !m_view->rightURL(),
                          QStringLiteral("A single-sided compare loads only the chosen side"));
    SelfTestRunner::check(m_view->hasDocuments() && !m_view->hasBothDocuments(),
                          QStringLiteral("A single-sided compare reports one document"));
    SelfTestRunner::check(hunkCount() == 0 && !m_view->isComparingForTesting(),
                          QStringLiteral("A single-sided compare does not run a diff"));
    SelfTestRunner::check(m_view->compareStartDirectory(DiffSide::right) == singleLeft,
                          QStringLiteral("Choosing the empty side starts in the other file's directory"), [&] {
                              const auto start = m_view->compareStartDirectory(DiffSide::right);
                              return start ? start->path() : QStringLiteral("nil");
                          });

    if (loadFailed(m_view->loadFile(singleRight, DiffSide::right)))
        return;
    diffDone(QStringLiteral("Manual second-side diff completes"));
    SelfTestRunner::check(m_view->hasBothDocuments() && hunkCount() >= 1,
                          QStringLiteral("Choosing the second side starts the comparison"), [&] { return hunksDetail(); });
    SelfTestRunner::check(m_view->compareStartDirectory(DiffSide::right) == singleRight,
                          QStringLiteral("A populated side starts its picker in its own directory"));
    SelfTestRunner::check(m_view->compareStartDirectory(DiffSide::left) == singleLeft,
                          QStringLiteral("The other side keeps its own directory"));

    if (loadFailed(m_view->loadSingle(singleRight, DiffSide::right)))
        return;
    SelfTestRunner::check(!m_view->leftURL() && m_view->rightURL() == singleRight,
                          QStringLiteral("A single-sided compare can start on the right"));
    SelfTestRunner::check(m_view->compareStartDirectory(DiffSide::left) == singleRight,
                          QStringLiteral("The empty left side starts in the right file's directory"));
    SelfTestRunner::check(hunkCount() == 0 && !m_view->hasBothDocuments(),
                          QStringLiteral("Right-only compare stays in the pending state"));
}

void CompareEdgeRun::handlesTogglesAndReadOnlyMerge()
{
    for (const char* name : {"rapid-a.txt", "rapid-b.txt", "rapid-c.txt", "rapid-d.txt"})
        writeBytes(path(name), QByteArray(1, char(std::toupper(name[6]))) + '\n');
    const CompareFile a = load("rapid-a.txt");
    const CompareFile b = load("rapid-b.txt");
    const CompareFile c = load("rapid-c.txt");
    const CompareFile d = load("rapid-d.txt");
    writeBytes(path("replace-left.txt"), "old left\n");
    writeBytes(path("replace-right.txt"), "old right\n");
    std::optional<CompareFile> replaceLeft = load("replace-left.txt");
    std::optional<CompareFile> replaceRight = load("replace-right.txt");

    // Only the window may keep the replaced pair's documents alive.
    const std::weak_ptr<Document> leftDocument = EditorCompareFileService::documentOf(*replaceLeft);
    m_view->install(*replaceLeft, *replaceRight);
    replaceLeft.reset();
    replaceRight.reset();
    diffDone(QStringLiteral("Replacement fixture diff completes"));
    SelfTestRunner::check(!leftDocument.expired(), QStringLiteral("Compare retains file handles while a pair is loaded"));
    m_view->install(a, b);
    diffDone(QStringLiteral("Replacement diff completes"));
    SelfTestRunner::check(leftDocument.expired(), QStringLiteral("Loading another comparison releases the previous file handles"));

    m_view->install(a, b);
    m_view->install(c, d);
    m_view->install(a, c);
    diffDone(QStringLiteral("Rapid recompare settles on the newest pair"));
    SelfTestRunner::check(lines(DiffSide::left) == QStringList{u"A"_qs} && lines(DiffSide::right) == QStringList{u"C"_qs},
                          QStringLiteral("Rapid recompare keeps only the newest pair"),
                          [&] { return quotedList(lines(DiffSide::left)) + QStringLiteral(" / ") + quotedList(lines(DiffSide::right)); });
    SelfTestRunner::check(!m_view->hasPendingDiffForTesting(), QStringLiteral("Rapid recompare releases its diff work item"));

    m_view->install(a, b);
    m_view->releaseDocuments();
    SelfTestRunner::check(!m_view->hasDocuments() && !m_view->hasPendingDiffForTesting(),
                          QStringLiteral("Closing clears a queued comparison"));
    MemoryAuditRunner::pump(0.7);
    SelfTestRunner::check(!m_view->hasDocuments() && hunkCount() == 0,
                          QStringLiteral("A queued diff cannot repopulate a closed comparison"));

    // Each toggle is switched twice, so the window ends with its default options.
    const struct {
        const char* left;
        const char* right;
        void (CompareViewController::*toggle)();
        const char* names[6];
        qsizetype hunks[3];
    } toggles[] = {
        {"ws-left.txt", "ws-right.txt", &CompareViewController::toggleIgnoreWhitespaceForTesting,
         {"Whitespace fixture diff completes", "Whitespace-only changes are ignored by default",
          "Whitespace-matters diff completes", "Whitespace-only changes are detected when ignoring is off",
          "Whitespace-ignore restore diff completes", "Turning whitespace ignoring back on removes the difference"},
         {0, 1, 0}},
        {"case-left.txt", "case-right.txt", &CompareViewController::toggleIgnoreCaseForTesting,
         {"Case fixture diff completes", "A case-only change is detected by default", "Ignore-case diff completes",
          "Ignore case removes a case-only difference", "Case-sensitive restore diff completes",
          "Turning ignore case off restores the difference"},
         {1, 0, 1}},
    };
    writeBytes(path("ws-left.txt"), "a b\n");
    writeBytes(path("ws-right.txt"), "a  b\n");
    writeBytes(path("case-left.txt"), "Hello\n");
    writeBytes(path("case-right.txt"), "hello\n");
    for (const auto& toggle : toggles) {
        m_view->install(load(toggle.left), load(toggle.right));
        for (int step = 0; step < 3; ++step) {
            if (step > 0)
                (m_view->*toggle.toggle)();
            diffDone(QString::fromUtf8(toggle.names[2 * step]));
            SelfTestRunner::check(hunkCount() == toggle.hunks[step], QString::fromUtf8(toggle.names[2 * step + 1]),
                                  [&] { return hunksDetail(); });
        }
    }

    // A merge into a read-only side, reported to a presenter that records.
    auto recorder = std::make_shared<RecordingCompareErrorPresenter>();
    CompareViewController readOnlyView(makeApplicationHost(recorder));
    readOnlyView.loadViewIfNeeded();
    readOnlyView.install(m_readOnly, m_hello);
    SelfTestRunner::check(MemoryAuditRunner::pumpUntil([&] { return !readOnlyView.isComparingForTesting(); }),
                          QStringLiteral("Read-only compare fixture diff completes"));
    readOnlyView.selectHunkForTesting(0);
    readOnlyView.copyCurrentHunkForTesting(DiffSide::left);
    CompareDocument& readOnlyDocument = readOnlyView.leftPane()->document();
    SelfTestRunner::check(!recorder->errors.isEmpty(), QStringLiteral("Copying into a read-only side reports an error"));
    SelfTestRunner::check(readOnlyDocument.sourceLines() == QStringList{u"read only"_qs},
                          QStringLiteral("Copying into a read-only side leaves it unchanged"),
                          [&] { return joined(readOnlyDocument.sourceLines().toStringList()); });
    readOnlyDocument.replaceSourceLines(IndexRange{0, 1}, {QStringLiteral("changed")});
    const bool saved = readOnlyView.saveAll();
    const QString onDisk = readText(path("readonly.txt"));
    SelfTestRunner::check(!saved && recorder->errors.size() >= 2, QStringLiteral("Saving a read-only side is refused"),
                          [&] { return QStringLiteral("saved=%1 errors=%2").arg(saved).arg(recorder->errors.size()); });
    SelfTestRunner::check(onDisk == u"read only\n", QStringLiteral("A refused save leaves the read-only file untouched"),
                          [&] { return quoted(onDisk); });
    readOnlyView.confirmDiscardHandlerForTesting = [] { return true; };
    readOnlyView.releaseDocuments();
}

void CompareEdgeRun::swapFindAndMinimumSize()
{
    writeBytes(path("swap-left.txt"), "left\n");
    writeBytes(path("swap-right.txt"), "right\n");
    m_view->install(load("swap-left.txt"), load("swap-right.txt"));
    diffDone(QStringLiteral("Swap fixture diff completes"));
    m_view->swapForTesting();
    diffDone(QStringLiteral("Swap diff completes"));
    const QString title = m_window->window() ? m_window->window()->windowTitle() : QString();
    SelfTestRunner::check(m_view->leftURL() == url("swap-right.txt") && m_view->rightURL() == url("swap-left.txt"),
                          QStringLiteral("Swap exchanges the left and right sides"), [&] {
                              auto name = [](const std::optional<QUrl>& each) {
                                  return each ? each->fileName() : QStringLiteral("nil");
                              };
                              return name(m_view->leftURL()) + QStringLiteral(" \u2194 ") + name(m_view->rightURL());
                          });
    SelfTestRunner::check(title.contains(u"swap-right.txt") && title.contains(u"swap-left.txt"),
                          QStringLiteral("Swap updates the window title"), [&] { return title; });

    writeBytes(path("find.txt"), "a a a\n");
    const CompareFile findFile = load("find.txt");
    m_view->install(findFile, findFile);
    diffDone(QStringLiteral("Find fixture diff completes"));
    m_view->focusPaneForTesting(DiffSide::left);
    m_view->showFind();
    auto found = m_view->searchForTesting(QStringLiteral("a"), false, false);
    SelfTestRunner::check(found.count == 3 && found.index == 1, QStringLiteral("Search reports the first of three matches"),
                          [&] { return QStringLiteral("(count: %1, index: %2)").arg(found.count).arg(found.index); });
    CompareTextPane* pane = m_view->leftPane();
    const struct {
        bool next;
        qsizetype index;
        const char* name;
    } steps[] = {
        {true, 1, "Find Next advances to the second match"},
        {true, 2, "Find Next advances to the third match"},
        {true, 0, "Find Next wraps to the first match"},
        {false, 2, "Find Previous wraps to the last match"},
    };
    for (const auto& step : steps) {
        step.next ? pane->findNext() : pane->findPrevious();
        SelfTestRunner::check(pane->searchIndex() == step.index, QString::fromUtf8(step.name));
    }
    found = m_view->searchForTesting(QStringLiteral("zzz"), false, false);
    SelfTestRunner::check(found.count == 0 && found.index == 0, QStringLiteral("Search reports no matches cleanly"));

    QWidget* window = m_window->window();
    if (window)
        window->resize(900, 500);
    SelfTestRunner::check(window && window->minimumWidth() == 900 && window->minimumHeight() == 500,
                          QStringLiteral("Compare window has a minimum size"));
    if (!m_view->changeListVisibleForTesting())
        m_view->toggleChangeListForTesting();
    m_view->showFind();
    // Lay out now, outer layout first, so that the frames read below are current.
    if (window && window->layout())
        window->layout()->activate();
    if (QLayout* layout = m_view->layout())
        layout->activate();
    auto byLeftEdge = [](auto widgets) {
        std::ranges::sort(widgets, {}, [](const QWidget* each) { return each->geometry().x(); });
        return widgets;
    };
    auto frameList = [](const auto& widgets) {
        QStringList frames;
        for (const QWidget* each : widgets) {
            const QRect frame = each->geometry();
            frames << QStringLiteral("(%1, %2, %3, %4)")
                          .arg(double(frame.x()), 0, 'f', 1)
                          .arg(double(frame.y()), 0, 'f', 1)
                          .arg(double(frame.width()), 0, 'f', 1)
                          .arg(double(frame.height()), 0, 'f', 1);
        }
        return u'[' + frames.join(QStringLiteral(", ")) + u']';
    };
    const auto panes = byLeftEdge(m_view->findChildren<CompareTextPane*>(Qt::FindDirectChildrenOnly));
    SelfTestRunner::check(panes.size() == 2, QStringLiteral("Both compare panes exist at the minimum window size"),
                          [&] { return QStringLiteral("panes=%1").arg(panes.size()); });
    if (panes.size() != 2)
        return;
    const int leftWidth = panes[0]->width();
    const int rightWidth = panes[1]->width();
    SelfTestRunner::check(leftWidth > 150 && std::abs(leftWidth - rightWidth) < 2,
                          QStringLiteral("Compare panes stay equal with the change list open at minimum size"),
                          [&] { return frameList(panes); });
    SelfTestRunner::check(panes[1]->geometry().x() >= panes[0]->geometry().x() + panes[0]->width(),
                          QStringLiteral("Compare panes do not overlap at the minimum window size"));
    const auto headers = byLeftEdge(m_view->findChildren<ComparePaneHeaderView*>(Qt::FindDirectChildrenOnly));
    SelfTestRunner::check(headers.size() == 2, QStringLiteral("Both compare headers exist at minimum size"),
                          [&] { return QStringLiteral("headers=%1").arg(headers.size()); });
    if (headers.size() == 2) {
        SelfTestRunner::check(headers[0]->width() <= panes[0]->width() + 2 && headers[1]->width() <= panes[1]->width() + 2,
                              QStringLiteral("Compare headers stay inside their panes at minimum size"), [&] {
                                  return QStringLiteral("headers=") + frameList(headers) + QStringLiteral(" panes=")
                                         + frameList(panes);
                              });
    }
    SelfTestRunner::check(m_view->findBarVisibleForTesting() && m_view->changeListVisibleForTesting(),
                          QStringLiteral("Find bar and change list stay usable at minimum size"));
}

} // namespace

void SelfTestRunner::testCompareEdgeCases()
{
    const ScratchFolder scratch(QStringLiteral("compare-edge"));
    if (!scratch.isValid()) {
        directFailure(QStringLiteral("Compare edge-case directory"), QString());
        return;
    }
    CompareEdgeRun run(scratch);
    run.loading();
    run.lineEndingsAndSingleSides();
    run.handlesTogglesAndReadOnlyMerge();
    run.swapFindAndMinimumSize();
}
