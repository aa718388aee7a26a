#pragma once

#include "FlatToolbarItemSpec.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The two lists of the toolbar customization dialog, widget-free: `current` is the
// toolbar being edited, `available` every catalog command not in it that matches
// the search text. `current` never holds a command twice nor `more`; `available`
// is always derived, never edited.
class ToolbarCustomizationModel {
public:
    // Translates a label source text for the search (the interface language's by default).
    using Translate = std::function<QString(const QString&)>;

    explicit ToolbarCustomizationModel(QList<FlatToolbarItemSpec> current, Translate translate = {});

    const QList<FlatToolbarItemSpec>& current() const { return m_current; }
    const QList<FlatToolbarItemSpec>& available() const { return m_available; }
    QList<FlatToolbarItemID> currentIDs() const;

    // White space around the text is ignored; the search matches the translated
    // label, or else the raw identifier, ignoring case.
    void setSearchText(const QString& text);
    QString searchText() const { return m_search; }

    // Each answers the row of the current list to select afterwards; none when nothing changed.
    std::optional<qsizetype> add(qsizetype availableRow);
    std::optional<qsizetype> moveUp(qsizetype currentRow);
    std::optional<qsizetype> moveDown(qsizetype currentRow);
    // Answers the row of the available list to select afterwards (the removed row's
    // index, or the last row when the list is shorter); none when nothing was
    // removed or the available list is empty.
    std::optional<qsizetype> remove(qsizetype currentRow, bool* removed = nullptr);
    // The whole default row, whatever the hidden items; the search stays.
    void reset();

    struct Buttons {
        bool add = false;
        bool remove = false;
        bool moveUp = false;
        bool moveDown = false;
        friend bool operator==(const Buttons&, const Buttons&) = default;
    };
    // Rows: -1 for no selection.
    Buttons buttons(qsizetype availableRow, qsizetype currentRow) const;

private:
    void refilter();

    QList<FlatToolbarItemSpec> m_current;
    QList<FlatToolbarItemSpec> m_available;
    QString m_search;
    Translate m_translate;
};
