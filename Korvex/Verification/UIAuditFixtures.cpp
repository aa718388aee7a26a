/*
 * Builds sample contents in memory and writes sample files for the audit's screens. The compare
 * texts are put together from a shared head and tail around a differing middle, and the right one
 * gets a further function, so the differences stay limited to those parts. Text files go through
 * write, which replaces a file atomically and drops the result; the picture and office files are
 * written plainly. The target folder should exist beforehand, and a second run replaces the files.
 */
#include "UIAuditFixtures.h"

#include <Platform/Foundation/AtomicFile.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace UIAuditFixtures {

QByteArray markdown()
{
    const QStringList blocks = {
        QStringLiteral("# Korvex UI Audit"),
        QStringLiteral("A native macOS editor for **code** and *Markdown*."),
        QStringLiteral("## Features"),
        QStringLiteral("- Tabs and split view\n- Syntax highlighting\n- Markdown preview"),
        QStringLiteral("## Code"),
        QStringLiteral("```swift\nstruct Greeting {\n    let name: String\n    func hello() -> String {\n"
                       "        return \"Hello, \" + name\n    }\n}\n```"),
        QStringLiteral("## Table"),
        QStringLiteral("| Item | Value |\n| --- | ---: |\n| Memory | 58 MB |\n| Tabs | 9 |"),
        QStringLiteral("## Math"),
        QStringLiteral("$$ E = mc^2 $$"),
        QStringLiteral("## Mermaid"),
        QStringLiteral("```mermaid\ngraph TD\nA[Open file] --> B[Edit]\nB --> C[Preview]\n```"),
        QStringLiteral("> Quote block"),
        QStringLiteral("1. First\n2. Second"),
        QStringLiteral("- [x] Task done\n- [ ] Task pending"),
    };
    // The blank line between blocks ends the paragraph, quote or list before it, so a block is not
    // read as the continuation of its neighbour.
    return blocks.join(QStringLiteral("\n\n")).toUtf8();
}

namespace {

// Stops inside doFind, after its two length constants; the caller must supply the flags and the
// loop's opening line before the tail closes both.
const char* const searchFunctionHead =
    "#include <string>\n"
    "\n"
    "int doFind(const std::string& text, const std::string& pattern)\n"
    "{\n"
    "    const int nLength = static_cast<int>(text.size());\n"
    "    const int nPattern = static_cast<int>(pattern.size());\n";

// Starts in the loop body and has no final line feed, so compareRight adds two: one to end the
// last line and one for the blank line before its next function.
const char* const searchFunctionTail =
    "        if (text.compare(i, nPattern, pattern) == 0) {\n"
    "            bFound = true;\n"
    "            return i;\n"
    "        }\n"
    "    }\n"
    "    if (!bFound && bMatchCase)\n"
    "        return -1;\n"
    "    if (nLength == 0)\n"
    "        return -1;\n"
    "    return nLength;\n"
    "}";

} // namespace

QByteArray compareLeft()
{
    // The left operand is made a QByteArray because two C strings cannot be joined with +.
    return QByteArray(searchFunctionHead)
        + "    bool bFound(false);\n"
          "    bool bMatchCase(true);\n"
          "    for (int i = 0; i + nPattern < nLength; ++i) {\n"
        + searchFunctionTail;
}

QByteArray compareRight()
{
    return QByteArray(searchFunctionHead)
        + "    bool bFound = false;\n"
          "    bool bMatchCase = true;\n"
          "    for (int i = 0; i + nPattern <= nLength; ++i) {\n"
        + searchFunctionTail
        + "\n"
          "\n"
          "int doFindPrevious(const std::string& text, const std::string& pattern)\n"
          "{\n"
          "    const int nLength = static_cast<int>(text.size());\n"
          "    const size_t nPos = text.rfind(pattern, nLength);\n"
          "    return nPos == std::string::npos ? -1 : static_cast<int>(nPos);\n"
          "}";
}

QByteArray compareLeftLong()
{
    QByteArray text = compareLeft();
    // The pattern occurs once, as the first line, so the extra lines go in at one place and the
    // code below just moves down.
    text.replace("#include <string>\n", "#include <string>\n\ndf\ndf\nd\n");
    return text;
}

void write(const QString& path, const QByteArray& bytes)
{
    (void)Platform::writeFileAtomically(path, bytes);
}

QList<QUrl> writeTabFiles(const QString& folder)
{
    const QDir dir(folder);
    write(dir.filePath(QStringLiteral("notes.txt")), "hello\nworld\n");
    write(dir.filePath(QStringLiteral("Greeting.swift")), "struct Greeting { let name: String }\n");
    write(dir.filePath(QStringLiteral("data.json")), "{\"name\": \"Korvex\", \"tabs\": 4}\n");
    // Not text: the sidebar dims them. Plain writes, as a download would leave them.
    const auto raw = [&dir](const char* name, const QByteArray& bytes) {
        // QFile creates the file but not its folder; when opening fails the file is left out, yet
        // its URL is still returned.
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    };
    raw("photo.png", QByteArray("\x89\x50\x4E\x47", 4));
    raw("report.docx", QByteArray("\x50\x4B\x03\x04", 4));
    raw("budget.xlsx", QByteArray("\x50\x4B\x03\x04", 4));

    QList<QUrl> urls;
    for (const char* name : {"notes.txt", "Greeting.swift", "data.json", "photo.png", "report.docx", "budget.xlsx"})
        urls.append(QUrl::fromLocalFile(dir.filePath(QString::fromLatin1(name))));
    return urls;
}

} // namespace UIAuditFixtures
