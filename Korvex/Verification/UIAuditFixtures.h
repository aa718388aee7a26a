#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The files the user-interface audit shows: a Markdown page that exercises every
// block the preview draws, a few small files of other kinds for the tabs and the
// sidebar, and two versions of a short source file for the compare window.
namespace UIAuditFixtures {

QByteArray markdown();
// Two versions of one C++ file (20 and 27 lines, no final line feed): the right
// one initialises its flags with "=", compares with "<=" and adds a function.
QByteArray compareLeft();
QByteArray compareRight();
// The left version with three more lines after the include, for the compare
// screen with long file names.
QByteArray compareLeftLong();

// Writes "notes.txt", "Greeting.swift", "data.json", "photo.png", "report.docx"
// and "budget.xlsx" into `folder` (errors ignored); returns their URLs in that order.
QList<QUrl> writeTabFiles(const QString& folder);

// An atomic write whose failure is ignored: a missing fixture shows in the screens.
void write(const QString& path, const QByteArray& bytes);

} // namespace UIAuditFixtures
