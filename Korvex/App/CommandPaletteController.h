#pragma once

#include <Korvex/Commands/CommandPaletteModel.h>

#include <QPointer>
#include <QWidget>

#include <vector>

class EditorViewController;
class QLineEdit;
class QTextBrowser;
class QTextCursor;

// The command palette: one frameless tool window for the whole application, placed
// over the editor window it was opened for, with a search field above a list of
// rows. Typing filters at once; Up and Down move the highlight, Return runs the
// highlighted row and Escape closes; a click runs the clicked row. A row runs after
// the palette has closed and the editor has the focus again.
//
// Command mode lists fixed commands, sent through the command router to the editor
// the palette was opened for, then one row per editor theme; symbol mode lists the
// shown file's symbols, then the project's as they arrive from a background job
// (dropped when a newer opening, another mode or another editor came meanwhile).
// Rows hold their editor weakly. Main thread only.
class CommandPaletteController : public QWidget {
    Q_OBJECT
public:
    using Entry = CommandPaletteModel::Entry;

    static CommandPaletteController& shared();
    // Made by shared() only.
    CommandPaletteController();

    void show(EditorViewController* editor);
    void showSymbols(EditorViewController* editor);

    std::vector<Entry> buildCommandEntries(EditorViewController* editor) const;
    std::vector<Entry> buildSymbolEntries(EditorViewController* editor) const;

    // Runs the highlighted row after closing; with no row, only closes.
    void executeSelected();
    // Hides the palette and gives the editor its focus back.
    void dismiss();
    // A click on a row's link; false when the link names no row.
    bool handleLink(const QUrl& link);

    const CommandPaletteModel& model() const { return m_model; }
    EditorViewController* editor() const;
    bool isSymbolMode() const { return m_isSymbolMode; }
    quint64 symbolGeneration() const { return m_symbolGeneration; }
    QLineEdit* searchField() const { return m_searchField; }
    QTextBrowser* listView() const { return m_listView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUI();
    void open(EditorViewController* editor, bool symbolMode);
    void requestProjectSymbols(EditorViewController* editor);
    void present();
    void render();
    void appendRow(QTextCursor& cursor, const QString& text, int index, bool highlighted, bool first) const;

    CommandPaletteModel m_model;
    QLineEdit* m_searchField = nullptr;
    QTextBrowser* m_listView = nullptr;
    QPointer<EditorViewController> m_editor;
    bool m_isSymbolMode = false;
    quint64 m_symbolGeneration = 0;
};
