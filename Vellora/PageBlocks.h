#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Vellora {

// A page around its body: everything before the body's content (the opening
// body tag included) and after it.
struct PageFrame {
    QString head;
    QString tail;
    friend bool operator==(const PageFrame&, const PageFrame&) = default;
};

// A page taken apart: its frame, its body, and the body's top-level nodes as
// the web view's parser will make them (elements with their content, comments,
// runs of text), each as its markup. Joined, the blocks are the body again.
struct PageParts {
    PageFrame frame;
    QString body;
    // None when the body holds markup whose top-level nodes cannot be told
    // without a real parser (unbalanced or misnested tags, a script, stray end
    // tags, a doctype): such a body is only ever sent whole.
    std::optional<QStringList> blocks;
};

// None when the page has no body tags.
std::optional<PageParts> splitPage(const QString& html);

// The top-level nodes of body markup; see PageParts::blocks.
std::optional<QStringList> splitBlocks(QStringView body);

// splitBlocks(body) for a body that is mostly the one `shown` was split from:
// the blocks it starts and ends with are kept, and only the markup between
// them is split again. The same blocks as splitBlocks(body).
std::optional<QStringList> splitBlocks(QStringView body, const QStringList& shown);

// splitPage(html), splitting the body against the blocks of the page shown.
std::optional<PageParts> splitPage(const QString& html, const std::optional<QStringList>& shown);

// What turns one block list into another: the blocks [start, start + removed)
// of the old list give way to the blocks [start, start + inserted) of the new
// one. The common leading and trailing blocks stay; equal lists give an empty
// change at their end.
struct BlockChange {
    qsizetype start = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
    friend bool operator==(const BlockChange&, const BlockChange&) = default;
};

BlockChange diffBlocks(const QStringList& shown, const QStringList& fresh);

} // namespace Vellora
