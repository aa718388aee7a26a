/*
 * Checks how the renderer rewrites image addresses in finished HTML and how it builds a table of
 * contents. The image tests share a fixture that lays out a temporary document folder, with a
 * second folder beside it that must stay out of reach. They pass small HTML fragments through
 * inlineLocalImages and mostly compare the whole result. The contents tests need no files: one
 * feeds HTML to injectTOC, the other runs Markdown through renderBody.
 */
#include "MarkdownTestSupport.h"

#include <Korvex/Markdown/MarkdownHTMLRenderer.h>
#include <Korvex/Markdown/MarkdownPageRenderer.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A failed assertion returns from this helper only, so the caller runs on with the test already
// marked as failed. The QFile destructor closes the file, so the bytes are written out when the
// call returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString img(const QString& src)
{
    return QStringLiteral("<p><img src=\"") + src + QStringLiteral("\" alt=\"x\" /></p>");
}

QString dataSource(const QString& mediaType, const QByteArray& bytes, const QString& original)
{
    return QStringLiteral("data:") + mediaType + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64())
        + QStringLiteral("\" data-source=\"") + original;
}

class MarkdownImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("doc"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("other"))));
        writeFile(folder + QStringLiteral("/pic.png"), "PNGDATA");
        writeFile(folder + QStringLiteral("/a b.gif"), "GIF");
        writeFile(folder + QStringLiteral("/sub/x.bmp"), "BMP");
        writeFile(root.filePath(QStringLiteral("other/pic.png")), "SECRET");
        // This link points by absolute path into the neighbouring folder. The next one has a
        // relative target, which resolves against the folder holding the link and so stays inside.
        // The link's own path cannot tell the two apart.
        ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("other/pic.png")), folder + QStringLiteral("/link.png")));
        ASSERT_TRUE(QFile::link(QStringLiteral("pic.png"), folder + QStringLiteral("/inner.png")));
        // Opening a pipe for reading normally blocks until a writer appears, and none does here,
        // so code that opened it would hang the test instead of failing it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.png")).constData(), 0600), 0);
        QFile big(folder + QStringLiteral("/big.png"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit of a single image; resize fills the file with zero bytes.
        ASSERT_TRUE(big.resize(MarkdownHTMLRenderer::maximumInlinedImageBytes + 1));
    }

    QString inlined(const QString& src, bool remote = false, bool withFolder = true) const
    {
        return MarkdownHTMLRenderer::inlineLocalImages(img(src), withFolder ? std::optional(folder) : std::nullopt, remote);
    }

    QTemporaryDir root;
    QString folder;
};

} // namespace

TEST_F(MarkdownImages, LocalImagesInsideTheFolderAreEmbedded)
{
    // The expected data-source is the address as written, even where the file has another name:
    // a%20b.gif is decoded to find the file "a b.gif", yet stays encoded in the attribute. The bmp
    // row is embedded too, under a generic media type.
    const struct {
        QString src;
        QString mediaType;
        QByteArray bytes;
    } embedded[] = {
        {QStringLiteral("pic.png"), QStringLiteral("image/png"), "PNGDATA"},
        {QStringLiteral("./sub/../pic.png"), QStringLiteral("image/png"), "PNGDATA"},
        {QStringLiteral("a%20b.gif"), QStringLiteral("image/gif"), "GIF"},
        {QStringLiteral("sub/x.bmp"), QStringLiteral("application/octet-stream"), "BMP"},
        {folder + QStringLiteral("/pic.png"), QStringLiteral("image/png"), "PNGDATA"},
        {QStringLiteral("inner.png"), QStringLiteral("image/png"), "PNGDATA"},
    };
    for (const auto& c : embedded)
        EXPECT_EQ(inlined(c.src), img(dataSource(c.mediaType, c.bytes, c.src))) << c.src.toStdString();
}

// The comparison is with the whole input, so a refused address gets neither a placeholder nor a
// data-source attribute.
TEST_F(MarkdownImages, AddressesThatMustNotBeReadStayAsWritten)
{
    const QString kept[] = {
        QStringLiteral("../other/pic.png"),       // outside after standardizing
        root.filePath(QStringLiteral("other/pic.png")), // absolute, outside
        QStringLiteral("link.png"),               // a link inside that points outside
        QStringLiteral("pipe.png"),               // not a regular file: never opened, never waited on
        QStringLiteral("pic.png%00.txt"),         // an encoded NUL would cut the path to pic.png
        QStringLiteral("pic.png%00"),
        QStringLiteral("missing.png"),
        QStringLiteral("sub"),                    // a folder
        QStringLiteral("data:image/png;base64,AAAA"),
    };
    for (const QString& src : kept)
        EXPECT_EQ(inlined(src), img(src)) << src.toStdString();
    // Without a document folder nothing local is read.
    EXPECT_EQ(inlined(QStringLiteral("pic.png"), false, false), img(QStringLiteral("pic.png")));
}

TEST_F(MarkdownImages, PageEmbedsAtMostItsLimitOfImageData)
{
    // Five references to one file of the largest size an image may have: four
    // fill the page's limit, the fifth and a small image after them show the note.
    QFile largest(folder + QStringLiteral("/largest.png"));
    ASSERT_TRUE(largest.open(QIODevice::WriteOnly));
    ASSERT_TRUE(largest.resize(MarkdownHTMLRenderer::maximumInlinedImageBytes));
    largest.close();
    // The counts below depend on this ratio: four images use up the limit exactly, so nothing is
    // left even for the 7 bytes of pic.png. Changing the ratio means changing the loop bounds too.
    static_assert(MarkdownHTMLRenderer::maximumEmbeddedImageBytes == 4 * MarkdownHTMLRenderer::maximumInlinedImageBytes);
    QString html;
    for (int i = 0; i < 5; ++i)
        html += img(QStringLiteral("largest.png"));
    html += img(QStringLiteral("pic.png"));
    const QString note = QStringLiteral("limit <reached>");
    // The six tags go through a single call because the limit is counted per call.
    const QString page = MarkdownHTMLRenderer::inlineLocalImages(html, folder, false, note);

    static const QRegularExpression source(QStringLiteral("<img src=\"([^\"]*)\" data-source=\"([^\"]*)\""));
    QStringList addresses;
    for (auto it = source.globalMatch(page); it.hasNext();) {
        const auto match = it.next();
        addresses.append(match.captured(1));
        // The address is already appended, so size() counts from 1: matches 1 to 5 must be
        // largest.png and the sixth pic.png.
        EXPECT_EQ(match.captured(2), addresses.size() <= 5 ? QStringLiteral("largest.png") : QStringLiteral("pic.png"));
    }
    ASSERT_EQ(addresses.size(), 6);
    const QString embedded = QStringLiteral("data:image/png;base64,")
        + QString::fromLatin1(QByteArray(MarkdownHTMLRenderer::maximumInlinedImageBytes, '\0').toBase64());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(addresses.at(i) == embedded) << i;
    for (int i = 4; i < 6; ++i) {
        ASSERT_TRUE(addresses.at(i).startsWith(QStringLiteral("data:image/svg+xml;base64,"))) << i;
        // The prefix "data:image/svg+xml;base64," is 26 characters long, so mid(26) leaves just
        // the payload. The angle brackets in the note show that it is escaped before it goes into
        // the SVG text.
        const QByteArray picture = QByteArray::fromBase64(addresses.at(i).mid(26).toLatin1());
        EXPECT_TRUE(picture.contains("limit &lt;reached&gt;</text>")) << picture.toStdString();
    }
    // One image over its own limit names that limit, not the page's, whatever
    // the page has left; and its picture is wide enough for a long note.
    const QString sizeNote = QStringLiteral("Image not embedded: the file is larger than the limit of one image");
    const QString big = MarkdownHTMLRenderer::inlineLocalImages(img(QStringLiteral("big.png")), folder, false, note, sizeNote);
    EXPECT_TRUE(big.startsWith(QStringLiteral("<p><img src=\"data:image/svg+xml;base64,"))) << big.left(80).toStdString();
    EXPECT_TRUE(big.endsWith(QStringLiteral("\" data-source=\"big.png\" alt=\"x\" /></p>"))) << big.right(80).toStdString();
    const QByteArray bigPicture = QByteArray::fromBase64(big.section(u'"', 1, 1).mid(26).toLatin1());
    EXPECT_TRUE(bigPicture.contains(sizeNote.toUtf8() + "</text>")) << bigPicture.toStdString();
    EXPECT_FALSE(bigPicture.contains("limit &lt;reached&gt;"));
    static const QRegularExpression width(QStringLiteral("<svg [^>]*width='(\\d+)'"));
    const auto pictureWidth = width.match(QString::fromUtf8(bigPicture));
    ASSERT_TRUE(pictureWidth.hasMatch());
    // 12-pixel text: an average Latin letter is well under 7 pixels wide.
    EXPECT_GE(pictureWidth.captured(1).toInt(), 7 * sizeNote.size()) << bigPicture.toStdString();
    // Every page starts with the whole limit again.
    EXPECT_EQ(inlined(QStringLiteral("pic.png")), img(dataSource(QStringLiteral("image/png"), "PNGDATA", QStringLiteral("pic.png"))));
}

TEST_F(MarkdownImages, RemoteImagesAreBlockedUnlessAllowed)
{
    const QString placeholder = QStringLiteral(
        "data:image/svg+xml;base64,PHN2ZyB4bWxucz0naHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmcnIHdpZHRoPSczMjAnIGhlaWdodD0nODAnPjxyZWN0IHdpZHRoPScxMDAlJyBoZWlnaHQ9JzEwMCUnIGZpbGw9JyM4ODgzJy8+PHRleHQgeD0nNTAlJyB5PSc1MCUnIHRleHQtYW5jaG9yPSdtaWRkbGUnIGZpbGw9JyM4ODgnIGZvbnQtc2l6ZT0nMTInPlJlbW90ZSBpbWFnZSBibG9ja2VkPC90ZXh0Pjwvc3ZnPg==");
    EXPECT_EQ(QByteArray::fromBase64(placeholder.mid(26).toLatin1()).size(), 214);
    // An address without a scheme that starts with two slashes (or
    // backslashes, which the web view reads as slashes) names another host.
    const QString remote[] = {
        QStringLiteral("https://e.com/a.png"), QStringLiteral("HTTP://e.com/a.png?x=1&amp;y=2"),
        QStringLiteral("//host/x.png"), QStringLiteral("\\\\host\\share\\x.png"), QStringLiteral("/\\host/x.png"),
        QStringLiteral(" //host/x.png"), QStringLiteral("/\t/host/x.png"), QStringLiteral("http:host/x.png"),
    };
    // Blocking keeps the address in data-source just as it was written, including the leading
    // space, the tab and the escaped ampersand. With remote images allowed the tag comes back
    // untouched, without that attribute.
    for (const QString& src : remote) {
        EXPECT_EQ(inlined(src), img(placeholder + QStringLiteral("\" data-source=\"") + src));
        EXPECT_EQ(inlined(src, true), img(src));
    }
}

TEST(MarkdownTableOfContents, ListsHeadingsWhenThereAreTwo)
{
    EXPECT_EQ(MarkdownHTMLRenderer::injectTOC(QStringLiteral("<h1>Only</h1>\n")), QStringLiteral("<h1>Only</h1>\n"));
    // Entries indent by 16 pixels per level below H1, so H2 gets 16 and H6 gets 80. Inner tags are
    // dropped from the link text while entities stay, and the upper-case H6 comes out in lower
    // case once it gets its anchor.
    EXPECT_EQ(MarkdownHTMLRenderer::injectTOC(QStringLiteral("<h1>A &amp; B</h1>\n<p>x</p>\n<h2>A <em>b</em></h2>\n<H6>deep</H6>")),
              QStringLiteral("<nav class=\"toc\"><strong>Contents</strong>"
                             "<div style=\"padding-left:0px\"><a href=\"#md-heading-1\">A &amp; B</a></div>"
                             "<div style=\"padding-left:16px\"><a href=\"#md-heading-2\">A b</a></div>"
                             "<div style=\"padding-left:80px\"><a href=\"#md-heading-3\">deep</a></div></nav>"
                             "<h1 id=\"md-heading-1\">A &amp; B</h1>\n<p>x</p>\n<h2 id=\"md-heading-2\">A <em>b</em></h2>\n"
                             "<h6 id=\"md-heading-3\">deep</h6>"));
    // A heading with attributes (raw HTML) is neither counted nor anchored.
    EXPECT_EQ(MarkdownHTMLRenderer::injectTOC(QStringLiteral("<h2 class=\"x\">a</h2><h1>b</h1>")),
              QStringLiteral("<h2 class=\"x\">a</h2><h1>b</h1>"));
}

TEST(MarkdownTableOfContents, MathAndFootnotesInHeadingsExpandInTheContentsToo)
{
    MarkdownRenderRequest request;
    request.markdown = QStringLiteral("# Euler $e^x$[^n]\n\n## Next\n\n[^n]: note\n");
    const QString html = MarkdownPageRenderer::renderBody(request);
    const QString math = QStringLiteral("<span class=\"math-inline\" data-tex=\"e^x\">e^x</span>");
    const QString reference = QStringLiteral("<sup class=\"footnote-ref\" id=\"fnref-1\"");
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"#md-heading-1\">Euler ") + math + reference)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<h1 id=\"md-heading-1\">Euler ") + math + reference)) << html.toStdString();
    // The reference appears in the heading and again in the contents, yet the note section must be
    // written once.
    EXPECT_EQ(html.count(QStringLiteral("<section class=\"footnotes\">")), 1);
}
