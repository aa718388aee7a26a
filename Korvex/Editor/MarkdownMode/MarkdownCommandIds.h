#pragma once

// The Markdown mode's commands (EditorMarkdownMode).
// The ids are the selector names stored toolbar layouts, macros and key files use:
// never change one.
namespace MarkdownCommandIds {

inline constexpr char exportMarkdownHTML[] = "menuExportMarkdownHTML:";
inline constexpr char exportMarkdownPDF[] = "menuExportMarkdownPDF:";
inline constexpr char printMarkdown[] = "menuPrintMarkdown:";
inline constexpr char markdownBold[] = "menuMarkdownBold:";
inline constexpr char markdownItalic[] = "menuMarkdownItalic:";
inline constexpr char markdownInlineCode[] = "menuMarkdownInlineCode:";
inline constexpr char markdownCodeBlock[] = "menuMarkdownCodeBlock:";
inline constexpr char markdownLink[] = "menuMarkdownLink:";
inline constexpr char markdownHeading[] = "menuMarkdownHeading:";
inline constexpr char markdownList[] = "menuMarkdownList:";
inline constexpr char markdownTask[] = "menuMarkdownTask:";
inline constexpr char markdownQuote[] = "menuMarkdownQuote:";
inline constexpr char markdownTable[] = "menuMarkdownTable:";
inline constexpr char toggleMarkdownPreviewOnly[] = "menuToggleMarkdownPreviewOnly:";
inline constexpr char toggleMarkdownWYSIWYG[] = "menuToggleMarkdownWYSIWYG:";
inline constexpr char toggleMarkdownRemoteImages[] = "menuToggleMarkdownRemoteImages:";
inline constexpr char toggleMarkdownRawHTML[] = "menuToggleMarkdownRawHTML:";
inline constexpr char toolbarMarkdownPreview[] = "toolbarMarkdownPreview:";

} // namespace MarkdownCommandIds
