#pragma once

class EditorTextView;
class QWidget;

// An editor text view that works on its own until the editor controller takes
// over: its own undo history, line numbers, auto-indent, and a small stand-in
// controller that scrolls it with the wheel and follows the caret. The blank
// document window shows it.
EditorTextView* makeStandInEditorTextView(QWidget* parent = nullptr);
