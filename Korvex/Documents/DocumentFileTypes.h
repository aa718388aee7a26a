#pragma once

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// The text-or-binary decision and the file types the editor opens. No state;
// callable from any thread (find in files asks from its background queues).
namespace DocumentFileTypes {

// Whether bytes in memory can be shown as text.
bool looksLikeText(QByteArrayView data);
// The same decision on at most the first 8,192 bytes of a regular file; false
// when the file cannot be opened.
bool looksLikeTextFile(const QUrl& url);
// Whether the editor opens the file: by extension, MIME type, then first bytes.
bool canOpen(const QUrl& url);
// What open panels offer: MIME type names, and two name filters: the files the
// editor opens (every one of textExtensions() and, through
// openPanelListsFileName(), files without an extension such as "Makefile"), then
// every file. The first filter holds "*" so that extensionless names reach the
// rule; a panel that shows it without that rule lists everything.
QStringList openPanelContentTypes();
QStringList openPanelNameFilters();
// The first filter's rule: a name without an extension (a leading dot does not
// start one), or one whose extension, in any case, is a text extension.
bool openPanelListsFileName(const QString& fileName);

// Lower-case extensions, made once on first use.
const QSet<QString>& textExtensions();
const QSet<QString>& binaryExtensions();
const QSet<QString>& ambiguousExtensions();

} // namespace DocumentFileTypes
