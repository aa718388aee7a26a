#pragma once

#include <QStringList>

// The screenshots of the user-interface audit's tour, in the order they are
// taken (the per-control preferences captures, named after each control, aside).
inline const QStringList uiAuditScreens = {
    "01-editor-blank.png", "02-editor-markdown.png", "02b-editor-textview.png", "03-markdown-split.png",
    "03c-split-source.png", "03d-split-preview-view.png", "03b-markdown-preview.png", "04-markdown-full.png",
    "04d-full-preview-view.png", "04b-markdown-full-web.png", "05-markdown-wysiwyg.png",
    "05d-wysiwyg-preview-view.png", "06-tabs-sidebar-files.png", "06b-tabs-textview.png",
    "07-sidebar-outline.png", "16-toolbar-customize.png", "08-preferences.png", "08-preferences-pdf.png",
    "09-grammar-packs.png", "09-grammar-packs-pdf.png", "10-dark-markdown-split.png", "10c-dark-textview.png",
    "10d-dark-preview-view.png", "10b-dark-markdown-preview.png", "11-compare.png", "11b-compare-single.png",
    "12-compare-changes.png", "13-compare-dark.png", "14-compare-delete-long.png", "15-sidebar-empty.png"};
