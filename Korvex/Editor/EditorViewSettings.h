#pragma once

// How the editor text view behaves and what it draws, as one value: the
// controller builds it from the document's and the user's preferences and
// hands it over whole with EditorTextView::setSettings.
struct EditorViewSettings {
    bool wordWrap = true;
    bool autoIndent = true;
    bool softTabs = true;
    bool markdownEditing = false;
    bool showsLineNumbers = false;
    bool showsInvisibles = false;
    int tabWidth = 4;
    friend bool operator==(const EditorViewSettings&, const EditorViewSettings&) = default;
};
