// Self-test of the hex viewer from its paged source up to its window, on a
// 1,000-byte file whose byte k is k modulo 256.
#include "SelfTestRunner.h"

#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "ScratchFolder.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/Hex/HexView.h>
#include <Korvex/Hex/HexViewerRootView.h>
#include <Korvex/Hex/HexViewerWindowController.h>
#include <Platform/UI/Scroller.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

namespace {

void fixtureFailure(const QString& what, const QString& description)
{
    RunnerOutput::line(description.isEmpty() ? QStringLiteral("FAIL ") + what
                                             : QStringLiteral("FAIL %1: %2").arg(what, description));
}

} // namespace

void SelfTestRunner::testHexViewer()
{
    const ScratchFolder scratch(QStringLiteral("hex"));
    if (!scratch.isValid()) {
        fixtureFailure(QStringLiteral("Hex test directory"), QString());
        ++failures;
        return;
    }
    QByteArray fixture(1000, Qt::Uninitialized);
    for (int k = 0; k < fixture.size(); ++k)
        fixture[k] = static_cast<char>(k % 256);
    const QString path = scratch.filePath(QStringLiteral("bytes.dat"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fixture) != fixture.size()) {
        fixtureFailure(QStringLiteral("Hex test fixture"), file.errorString());
        ++failures;
        return;
    }
    file.close();
    const QUrl url = QUrl::fromLocalFile(path);

    auto opened = HexFileSource::open(url, 512, 1);
    if (!opened) {
        fixtureFailure(QStringLiteral("Hex source opens"), opened.error().description);
        ++failures;
        return;
    }
    HexFileSource& source = **opened;
    check(source.fileSize() == 1000, QStringLiteral("Hex source reports the file size"),
          [&] { return QStringLiteral("size=%1").arg(source.fileSize()); });
    // The view is what turns the source's size into rows.
    HexView rows;
    rows.setSource(*opened);
    check(rows.rowCount() == 63, QStringLiteral("Hex source computes row count"),
          [&] { return QStringLiteral("rows=%1").arg(rows.rowCount()); });

    const QByteArray first = source.data(0, 16);
    const QByteArray across = source.data(500, 32);
    const QByteArray atEnd = source.data(990, 32);
    const QByteArray pastEnd = source.data(1000, 16);
    check(first == fixture.first(16), QStringLiteral("Hex source reads the first page"));
    check(across == fixture.mid(500, 32), QStringLiteral("Hex source reads across page boundaries"),
          [&] { return QStringLiteral("count=%1").arg(across.size()); });
    check(atEnd.size() == 10, QStringLiteral("Hex source clamps reads at EOF"),
          [&] { return QStringLiteral("count=%1").arg(atEnd.size()); });
    check(atEnd.isEmpty() ? fixture.isEmpty() : atEnd.back() == fixture.back(),
          QStringLiteral("Hex source returns the final byte"));
    check(pastEnd.isEmpty(), QStringLiteral("Hex source refuses reads past EOF"));

    source.data(0, 1);
    source.data(700, 1);
    source.data(200, 1);
    check(source.pages().size() < 2, QStringLiteral("Hex source keeps a bounded page cache"),
          [&] { return QStringLiteral("cached=%1").arg(source.pages().size()); });

    check(HexViewerWindowController::parseOffset(QStringLiteral("0x1A")) == 26u,
          QStringLiteral("Hex go-to accepts hexadecimal offsets"));
    check(HexViewerWindowController::parseOffset(QStringLiteral("1A")) == 26u,
          QStringLiteral("Hex go-to accepts bare hexadecimal offsets"));
    check(HexViewerWindowController::parseOffset(QStringLiteral("1,024")) == 1024u,
          QStringLiteral("Hex go-to accepts grouped decimal offsets"));
    check(!HexViewerWindowController::parseOffset(QStringLiteral("nope")),
          QStringLiteral("Hex go-to rejects invalid offsets"));

    const QString dump = HexView::hexDump(16, QByteArrayLiteral("AB"));
    check(dump.startsWith(QStringLiteral("00000010  41 42")), QStringLiteral("Hex dump formats the offset and bytes"),
          [&] { return dump; });
    check(dump.trimmed().endsWith(QStringLiteral("AB")), QStringLiteral("Hex dump includes the ASCII column"),
          [&] { return dump; });

    if (const AppDelegate* delegate = AppDelegate::shared()) {
        check(delegate->hexViewerControllers().isEmpty(),
              QStringLiteral("No hex window or file cache exists before Hex is requested"),
              [&] { return QStringLiteral("count=%1").arg(delegate->hexViewerControllers().size()); });
    }

    auto created = HexViewerWindowController::create(url);
    if (!created) {
        fixtureFailure(QStringLiteral("Hex window opens"), created.error().description);
        ++failures;
        return;
    }
    HexViewerWindowController& controller = **created;
    HexViewerRootView* root = controller.rootView();
    HexView* view = root->hexView;
    QWidget* window = controller.window();

    check(window != nullptr, QStringLiteral("Hex window is created on demand"));
    check(view->source() && view->source()->fileSize() == 1000, QStringLiteral("Hex window attaches the paged source"));
    check(controller.source()->pages().isEmpty(), QStringLiteral("Hex window loads no pages until it draws"));
    check(window && window->windowTitle().contains(QStringLiteral("Hex")),
          QStringLiteral("Hex window title identifies the view"),
          [&] { return window ? window->windowTitle() : QString(); });

    // Off screen, so that the window lays itself out and reports its sizes as a
    // shown one does, without appearing.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    window->resize(900, 500);
    root->layoutSubviews();
    MemoryAuditRunner::pumpUntil([view] { return view->maximumScrollOffset() > 0; });
    check(view->maximumScrollOffset() > 0, QStringLiteral("Hex window scrolls when content is taller than the view"));
    check(root->scroller->isEnabled(), QStringLiteral("Hex scroller is enabled for a long file"));

    view->reveal(500);
    check(view->selection == HexView::ByteRange{500, 501}, QStringLiteral("Hex reveal selects the requested byte"));
    check(view->topByteOffset() <= 500, QStringLiteral("Hex reveal scrolls the byte into view"),
          [&] { return QStringLiteral("top=%1").arg(view->topByteOffset()); });

    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString previous = clipboard->text();
    view->selectAll();
    view->copy();
    const QString copied = clipboard->text();
    check(copied.startsWith(QStringLiteral("00000000  00 01 02")), QStringLiteral("Hex copy writes a formatted dump"),
          [&] { return copied.left(40); });
    clipboard->clear();
    if (!previous.isEmpty())
        clipboard->setText(previous);

    root->scroller->setDoubleValue(1.0);
    root->scroller->sendAction();
    MemoryAuditRunner::pumpUntil([view] { return view->scrollY == view->maximumScrollOffset(); });
    check(view->scrollY == view->maximumScrollOffset(), QStringLiteral("Hex scroller reaches the end of the file"));

    const int widthBefore = view->width();
    window->resize(720, 380);
    root->layoutSubviews();
    MemoryAuditRunner::pumpUntil([&] { return view->width() < widthBefore; });
    check(widthBefore > view->width(), QStringLiteral("Hex layout follows window resizing"),
          [&] { return QStringLiteral("width=%1").arg(view->width()); });
    check(std::abs(root->scroller->geometry().x() + root->scroller->width() - root->width()) < 1,
          QStringLiteral("Hex scroller stays at the right edge"));

    controller.close();
}
