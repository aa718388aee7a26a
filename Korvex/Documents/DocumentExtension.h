#pragma once

#include <QString>

class Document;

// The extension a document's language is looked up by. No state.
namespace DocumentExtension {

// The lower-case extension of the document's file; when that is empty, of its
// untitled name; empty for neither. A language name written as an extension
// ("python", "javascript", as the new-tab templates name their tabs) becomes
// that language's usual extension, so that every table keyed by extension
// (colouring, folds, language servers, the status line) knows it.
QString of(const Document& document);
// The same mapping for an extension already taken from a name.
QString normalized(const QString& extension);

} // namespace DocumentExtension
