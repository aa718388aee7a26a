/*
 * Supplies the compare tests with a fake host and a fixture that owns it together with a view
 * controller. Tests put texts on the in-memory disk, load them through fakeURL names, and let
 * waitForDiff pump the event loop until the background diff has been applied. The fake both
 * answers the controller and records what it was asked, so a test can check side effects without
 * touching real files. Disk keys and URLs share the /compare/ prefix; a file stored under another
 * path would not be found by fakeURL.
 */
#pragma once

#include <tests/support/EventWait.h>
#include <CompareUI/CompareHost.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareError.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

// A host over an in-memory disk: files by path, paths that fail to read,
// read-only paths, and a record of reads, writes, errors and syntax requests.
class FakeCompareServices final : public CompareThemeProviding,
                                  public CompareLocalizing,
                                  public CompareSyntaxHighlighting,
                                  public CompareFileService,
                                  public CompareErrorPresenting {
public:
    // Reads the flag on each call. Setting the flag notifies nobody; a test has to post the
    // notification named below.
    CompareTheme compareTheme() const override { return dark ? CompareTheme::dark() : CompareTheme::light(); }
    QString compareThemeChangeNotification() const override { return QStringLiteral("FakeCompareThemeChanged"); }
    // Returns the key unchanged, so tests compare with the keys themselves, independent of a
    // translation.
    QString compareString(const QString& key) const override { return key; }

    std::vector<CompareSyntaxToken> compareTokens(const QString& text, const QString& language,
                                                  const QString& session) override
    {
        // Recorded as session and language, for example compare-left:c.
        tokenRequests << session + u':' + language;
        // One token over at most the first three units; the minimum keeps the range inside a
        // shorter text.
        return {CompareSyntaxToken{UnitRange{0, std::min<qsizetype>(text.size(), 3)}, QStringLiteral("keyword")}};
    }
    void releaseCompareSyntaxSession(const QString& session) override { released << session; }

    Platform::Result<CompareFile> loadCompareFile(const QUrl& url) override
    {
        const QString path = url.toLocalFile();
        // Recorded before the lookup, so failed reads are counted too.
        reads << path;
        if (!disk.contains(path))
            return std::unexpected(CompareError::readFailed(url.fileName()).error());
        CompareFile file;
        file.url = url;
        file.displayName = url.fileName();
        file.text = disk.value(path);
        // The language is the lower-case file extension: left.c gives c, upper.txt gives txt.
        file.language = QFileInfo(path).suffix().toLower();
        file.encodingName = QStringLiteral("UTF-8");
        file.lineEndingName = QStringLiteral("LF");
        file.lineEnding = QStringLiteral("\n");
        file.hasTrailingNewline = file.text.endsWith(u'\n');
        // Copied at load time; marking the path read-only later does not change a file already
        // loaded.
        file.isReadOnly = readOnly.contains(path);
        return file;
    }
    Platform::Result<CompareFile> saveCompareFile(const CompareFile& file, const QString& text,
                                                  CompareSaveConsent) override
    {
        // The file needs a URL here, as it is dereferenced unchecked.
        const QString path = file.url->toLocalFile();
        writes << path;
        // Writes even to a read-only path, so refusing such a save is left to the caller.
        disk[path] = text;
        CompareFile saved = file.updating(text, text.size());
        // Looks up the path just written, so a file saved under a new name gets that path's mark
        // instead of keeping the old one.
        saved.isReadOnly = readOnly.contains(path);
        return saved;
    }
    bool canCompare(const QUrl&) override { return true; }
    void chooseCompareFile(QWidget*, const std::optional<QUrl>&,
                           std::function<void(Platform::Result<QUrl>)> completion) override
    {
        // Answers at once, before returning, as if the user had cancelled.
        completion(std::unexpected(Platform::Error::make(QStringLiteral("Cocoa"), userCancelledCode, {})));
    }
    QList<QUrl> openCompareFiles(int) override { return openFiles; }
    QList<QUrl> recentCompareFiles(int) override { return {}; }
    void presentCompareError(const Platform::Error& error, QWidget*) override { errors << error.description; }

    bool dark = false;
    // Text by full local path, such as /compare/left.c; a path without an entry fails to read.
    QMap<QString, QString> disk;
    QSet<QString> readOnly;
    QList<QUrl> openFiles;
    QStringList reads, writes, errors, tokenRequests, released;
};

inline QUrl fakeURL(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral("/compare/") + name);
}

class CompareWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_shared<FakeCompareServices>();
        host = std::make_shared<CompareHost>(services, services, services, services, services);
        controller = std::make_unique<CompareViewController>(host);
        // Gives the view a size without showing it.
        controller->resize(1200, 800);
    }

    void put(const QString& name, const QString& text) { services->disk[QStringLiteral("/compare/") + name] = text; }

    // Waits for the background diff to land; no time is asserted.
    void waitForDiff()
    {
        // The result arrives through the event loop, so sleeping would not help; events are
        // processed in slices of up to 10 ms until the limit.
        QElapsedTimer timer;
        timer.start();
        while (controller->isComparingForTesting() && timer.elapsed() < eventWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(controller->isComparingForTesting());
    }

    void compare(const QString& left, const QString& right)
    {
        // A failed assertion leaves this helper but not the calling test, which goes on running.
        ASSERT_TRUE(controller->load(fakeURL(left), fakeURL(right)));
        waitForDiff();
    }

    // Members are destroyed in reverse order: the controller goes first, then the host, then the
    // services they use.
    std::shared_ptr<FakeCompareServices> services;
    std::shared_ptr<CompareHost> host;
    std::unique_ptr<CompareViewController> controller;
};
