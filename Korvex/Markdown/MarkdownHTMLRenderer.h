#pragma once

#include "MarkdownCodeHighlighter.h"
#include "MarkdownPageTheme.h"

#include <QString>

#include <optional>

// The stages that work on formatted HTML: code colouring, local and remote
// images, the table of contents and the theme style sheet. Stateless; every
// operation may run on any thread.
class MarkdownHTMLRenderer {
public:
    // The largest local image embedded in a page; a larger file shows the limit note.
    static constexpr qint64 maximumInlinedImageBytes = 16 * 1024 * 1024;
    // The most local image data one page embeds, each reference counted.
    static constexpr qint64 maximumEmbeddedImageBytes = 64 * 1024 * 1024;
    static constexpr qsizetype codeTokenLimit = 200000;

    // The code escaped, its tokens wrapped in <span class="tok-…">. Tokens are
    // placed in order of their start; one that starts inside an earlier one or
    // runs past the code is skipped.
    static QString highlightCode(const QString& code, const QString& language,
                                 const MarkdownCodeHighlighter& highlighter);
    // The file extension that chooses the grammar of a fence language; none for
    // an empty language.
    static std::optional<QString> extensionForLanguage(const QString& language);
    // The token name when it is one of the 19 known classes, else "plain".
    static QString tokenClass(const QString& tokenName);

    // Every <img src="…"> address: data: addresses stay; remote ones (http:,
    // https:, or "//" that takes the page's scheme) stay only
    // when allowed, else they show a "Remote image blocked" picture; a local file
    // is embedded as a data: address when it lies inside baseFolder (after
    // resolving links), is a regular file and is no larger than the limit; a
    // path holding an encoded NUL is never read. Each file is read once per
    // call. A local image larger than maximumInlinedImageBytes shows a picture
    // holding sizeNote instead; once the page's embedded images would pass
    // maximumEmbeddedImageBytes, further local images show one holding
    // limitNote. An embedded, blocked or noted image keeps its old address in
    // data-source.
    static QString inlineLocalImages(const QString& html, const std::optional<QString>& baseFolder,
                                     bool allowRemoteImages, const QString& limitNote = imageLimitNote(),
                                     const QString& sizeNote = imageSizeNote());
    // The notes' source texts; callers that show pages pass their translations.
    static QString imageLimitNote() { return QStringLiteral("圖片未嵌入：本頁的圖片已達 64 MB 上限"); }
    static QString imageSizeNote() { return QStringLiteral("圖片未嵌入：檔案大於 16 MB"); }

    // With two or more plain <hN> headings: each gets the id "md-heading-N" and a
    // <nav class="toc"> listing them goes in front of the body.
    static QString injectTOC(const QString& html);

    // Style rules (every declaration !important) that give the page the editor
    // theme's colours; empty without a theme.
    static QString themeOverrideCSS(const std::optional<MarkdownPageTheme>& theme);

    MarkdownHTMLRenderer() = delete;
};
