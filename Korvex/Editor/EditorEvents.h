#pragma once

#include <Platform/Text/Storage/TextChange.h>

#include <QObject>

#include <memory>

class Document;

// What happens to the documents of one editor controller, announced to any number
// of listeners. A feature (minimap, autosave, file watching, find bar, …) is an
// object of its own that connects to these signals of its editor's events
// (EditorViewController::events()) instead of being called by the controller.
// A feature made a child of its controller goes with it; one that outlives it is
// told by `closing` and disconnected when the events object is destroyed.
//
// The signals are emitted on the main thread, after the controller's own state
// (document, text view, flags) is up to date, and in this order for one edit:
// textChanged, then selectionChanged when the edit moved the selection. The
// controller is itself the first subscriber of textChanged: the document's
// modified flag, the title and the caret follow the edit before any feature
// hears of it.
class EditorEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The shown document's text was edited, once per edit whoever made it (the
    // window's view or the other half of a split, undo and redo, a replace in
    // all, a workspace edit): `change` covers the edit (several carets: all of
    // them). An edit made through a view comes when that view's selection has
    // followed it. Not emitted while new text is put in without undo (a document
    // shown, read again, folded).
    void textChanged(const Platform::TextChange& change);
    // New text was put into the view without undo (a document shown or read
    // again, a fold or unfold): the whole text may differ.
    void textReplaced();
    // The selection of the text view changed (also when an edit moved it).
    void selectionChanged();
    // `document` is about to be shown (or its text read again): what belongs to
    // the text in the view now is let go before the new text is put in.
    void documentWillShow(const std::shared_ptr<Document>& document);
    // Another document (or none) is shown; its text is in the view.
    void documentShown(const std::shared_ptr<Document>& document);
    // The user switched tabs (or panes swapped documents) and the switch is
    // complete: `document` (possibly none) is shown with its undo history, after
    // documentShown and before the text view takes the focus.
    void documentSwitched(const std::shared_ptr<Document>& document);
    // A document of the window was written to its file: by Save, Save As, the
    // save of a close or quit question, or autosave.
    void documentSaved(const std::shared_ptr<Document>& document);
    // A document's text was read again from its file.
    void documentReloaded(const std::shared_ptr<Document>& document);
    // A tab of the window closed; the document leaves it.
    void documentClosed(const std::shared_ptr<Document>& document);
    // The root view was shown in its window for the first time.
    void appeared();
    // A pane's view was shown, told by its pane's host (a pane announces no
    // `appeared`: the window-wide work of features runs in its window's editor).
    void paneAppeared();
    // What a title tells of the shown document (its name, its modified mark)
    // may have changed: a window's title and tab follow (EditorWindowFrame), a
    // pane's header and its window's tab.
    void titleChanged();
    // The editor's window became the focused window of the application.
    void windowActivated();
    // The editor asks for the keyboard focus back in its text (a bar or panel
    // closed), unless something that types has it; a window's frame answers.
    void focusRequested();
    // The colours of the text are asked for again (a setting or the part shown
    // changed in a way the edit and theme events do not tell).
    void colouringRequested();
    // The editor theme in force was pushed into the views.
    void themeChanged();
    // The stored settings were applied again (the preferences changed).
    void settingsChanged();
    // The tree-sitter colours of `span` were painted again for the text as it
    // is now (after edits, or when a parse came back). Colours of an older text
    // painted over them may have lost their meaning there: a name the language
    // server coloured may now lie in a comment.
    void grammarRecoloured(Platform::TextRange span);
    // The text offset in the view moved (scrolling, layout).
    void scrolled();
    // The text view took (true) or lost (false) the keyboard focus.
    void focusChanged(bool focused);
    // The window's last document closed: per-document caches (colours, pictures,
    // search results) are let go.
    void cachesReleased();
    // The window is closing: background work stops, nothing more is written.
    void closing();
    // What reads the shown document's text next (a save, a close, a quit)
    // needs every key typed so far in it: input still on its way in (the
    // editable Markdown page's) is taken now.
    void pendingInputWanted();
};
