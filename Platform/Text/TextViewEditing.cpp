/*
 * Turns key presses into edits, caret moves and clipboard actions on a TextView. A key passes the
 * menu reservation check, then the table of standard keys, then the special cases for Tab and
 * Backspace, and last counts as typed text. Moves work out a target offset and end in moveCaret(),
 * while edits end in replaceCharacters() and scroll only if it reports success. Moves share
 * m_selection, m_anchor and m_goalX. The layout answers questions about visual rows and cursor
 * stops, the storage those about stored lines.
 */
#include "TextView.h"

#include <Platform/Foundation/UndoManager.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>

#include <algorithm>

// Editing actions, caret moves and the keys that trigger them.

namespace Platform {

namespace {

// Marks count so that a combining accent stays in the word of its base letter. Half of a surrogate
// pair is no letter by itself, so callers test for surrogates separately.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

enum class CharacterClass { Word, Space, LineFeed, Other };
CharacterClass classify(QChar c)
{
    // Must precede the isSpace() test, which is also true for a line feed; otherwise a run of
    // blanks would extend across line ends.
    if (c == u'\n')
        return CharacterClass::LineFeed;
    // Both halves of a surrogate pair fall in the same class, so a run never splits the pair. An
    // emoji directly beside letters therefore joins their word.
    if (isWordCharacter(c) || c.isSurrogate())
        return CharacterClass::Word;
    if (c.isSpace())
        return CharacterClass::Space;
    return CharacterClass::Other;
}

// One control character rejects the whole text. Return, Escape and Tab carry such characters in
// their key events, so they cannot slip in as typing and need handling of their own.
bool isTypedText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

void TextView::moveCaret(qsizetype offset, bool extend)
{
    // Callers may pass any offset; it is brought into 0 to length here, and length itself is valid
    // as the caret position after the last character.
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    // Extending keeps m_anchor fixed and moves only the other end, which may cross to the far side
    // of the anchor. A plain move collapses the selection and makes the new offset the anchor.
    if (extend)
        setSelection(TextRange::fromBounds(m_anchor, offset), m_anchor, false);
    else
        setSelection(TextRange{offset, 0}, offset, false);
    scrollRangeToVisible(TextRange{offset, 0});
}

// Skips separators first and then one word, in the direction of travel. In "foo, bar", going
// forward from 3 skips the comma and space and stops at 8; going backward from 5 skips them and
// stops at 0. The bounds are tested before each read, so the scan stops at either end of the text.
qsizetype TextView::wordBoundary(qsizetype offset, bool forward) const
{
    TextRope::CharacterReader reader = m_storage->characterReader();
    const auto text = [&reader](qsizetype at) { return reader.at(at); };
    const qsizetype length = m_storage->length();
    if (forward) {
        while (offset < length && !isWordCharacter(text(offset)) && !text(offset).isSurrogate())
            ++offset;
        while (offset < length && (isWordCharacter(text(offset)) || text(offset).isSurrogate()))
            ++offset;
    } else {
        while (offset > 0 && !isWordCharacter(text(offset - 1)) && !text(offset - 1).isSurrogate())
            --offset;
        while (offset > 0 && (isWordCharacter(text(offset - 1)) || text(offset - 1).isSurrogate()))
            --offset;
    }
    return offset;
}

TextRange TextView::wordRangeAt(qsizetype offset) const
{
    TextRope::CharacterReader reader = m_storage->characterReader();
    const auto text = [&reader](qsizetype at) { return reader.at(at); };
    const qsizetype length = m_storage->length();
    // Without this return, the step back below would settle on offset 0 and read a character that
    // does not exist.
    if (length == 0)
        return TextRange{};
    offset = std::clamp<qsizetype>(offset, 0, length);
    // At the end of a line or the text the word before the caret counts.
    if (offset == length || (text(offset) == u'\n' && offset > 0 && text(offset - 1) != u'\n'))
        offset = std::max<qsizetype>(0, offset - 1);
    const CharacterClass kind = classify(text(offset));
    // Line feeds and punctuation are taken singly, whereas words and blanks grow into runs below.
    if (kind == CharacterClass::LineFeed || kind == CharacterClass::Other)
        return TextRange{offset, text(offset).isHighSurrogate() && offset + 1 < length ? 2 : 1};
    qsizetype start = offset;
    qsizetype end = offset + 1;
    while (start > 0 && classify(text(start - 1)) == kind)
        --start;
    while (end < length && classify(text(end)) == kind)
        ++end;
    return TextRange::fromBounds(start, end);
}

// ---------------------------------------------------------------- editing actions

void TextView::insertText(const QString& text, TextRange replacementRange)
{
    // A location of notFound means the current selection. An explicit range is clamped, since it
    // may reach past the end of the text.
    const TextRange range = replacementRange.location == TextRange::notFound
        ? m_selection : replacementRange.clampedTo(m_storage->length());
    if (replaceCharacters(range, text, UndoCoalescing::Typing))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

void TextView::insertNewline()
{
    // A line break ends the run of typing before it.
    breakUndoCoalescing();
    insertText(QStringLiteral("\n"));
}

void TextView::insertTab()
{
    insertText(QStringLiteral("\t"));
}

void TextView::insertBacktab()
{
}

// Shared by the delete actions: a selection is removed as it stands and the offset is ignored;
// only a bare caret deletes up to the offset. The offset may lie on either side of the caret.
void TextView::deleteTo(qsizetype offset)
{
    TextRange range = m_selection;
    if (range.isEmpty())
        range = TextRange::fromBounds(range.location, std::clamp<qsizetype>(offset, 0, m_storage->length()));
    // The target equals the caret, as when deleting a word backward at offset 0, so no edit is
    // attempted.
    if (range.isEmpty())
        return;
    if (replaceCharacters(range, QString(), UndoCoalescing::Typing))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

// Steps by the layout's cursor positions instead of subtracting one, because one visible character
// can take several storage positions.
void TextView::deleteBackward()
{
    deleteTo(m_layout.previousCursorPosition(insertionPoint()));
}

void TextView::deleteForward()
{
    deleteTo(m_layout.nextCursorPosition(insertionPoint()));
}

void TextView::deleteWordBackward()
{
    deleteTo(wordBoundary(insertionPoint(), false));
}

void TextView::deleteWordForward()
{
    deleteTo(wordBoundary(insertionPoint(), true));
}

// With a selection, a plain move only collapses it to the edge on that side: with 4 to 7 selected,
// left puts the caret at 4 and moveRight() puts it at 7. The extending variants start from
// selectionHead() instead.
void TextView::moveLeft()
{
    moveCaret(m_selection.isEmpty() ? m_layout.previousCursorPosition(m_selection.location) : m_selection.location, false);
}

void TextView::moveRight()
{
    moveCaret(m_selection.isEmpty() ? m_layout.nextCursorPosition(m_selection.end()) : m_selection.end(), false);
}

void TextView::moveLeftAndModifySelection()
{
    moveCaret(m_layout.previousCursorPosition(selectionHead()), true);
}

void TextView::moveRightAndModifySelection()
{
    moveCaret(m_layout.nextCursorPosition(selectionHead()), true);
}

void TextView::moveVertically(int rows, bool extend)
{
    qsizetype from = selectionHead();
    // A plain move leaves a selection from its edge in the direction of travel, the start going up
    // and the end going down.
    if (!extend && !m_selection.isEmpty())
        from = rows < 0 ? m_selection.location : m_selection.end();
    // The column to come back to survives a run of vertical moves.
    const qreal goal = m_goalX >= 0 ? m_goalX : m_layout.xForOffset(from);
    moveCaret(m_layout.offsetInRow(from, rows, goal), extend);
    // Stored after moveCaret() so that the column for this run stands, whatever the selection
    // change did to it.
    m_goalX = goal;
}

void TextView::moveUp() { moveVertically(-1, false); }
void TextView::moveDown() { moveVertically(1, false); }
void TextView::moveUpAndModifySelection() { moveVertically(-1, true); }
void TextView::moveDownAndModifySelection() { moveVertically(1, true); }

void TextView::moveWordLeft()
{
    moveCaret(wordBoundary(m_selection.isEmpty() ? m_selection.location : m_selection.location, false), false);
}

void TextView::moveWordRight()
{
    moveCaret(wordBoundary(m_selection.end(), true), false);
}

void TextView::moveWordLeftAndModifySelection()
{
    moveCaret(wordBoundary(selectionHead(), false), true);
}

void TextView::moveWordRightAndModifySelection()
{
    moveCaret(wordBoundary(selectionHead(), true), true);
}

// Works on the visual row from the layout. The paragraph moves below ask the storage for the
// stored line instead, so the two can differ where a line is laid out over several rows.
void TextView::moveToBeginningOfLine()
{
    moveCaret(m_layout.rowRange(m_selection.location).location, false);
}

void TextView::moveToEndOfLine()
{
    moveCaret(m_layout.rowRange(m_selection.end()).end(), false);
}

void TextView::moveToBeginningOfLineAndModifySelection()
{
    moveCaret(m_layout.rowRange(selectionHead()).location, true);
}

void TextView::moveToEndOfLineAndModifySelection()
{
    moveCaret(m_layout.rowRange(selectionHead()).end(), true);
}

void TextView::moveToBeginningOfParagraph()
{
    moveCaret(m_storage->lineStart(m_storage->lineForOffset(m_selection.location)), false);
}

void TextView::moveToEndOfParagraph()
{
    moveCaret(m_storage->lineContentEnd(m_storage->lineForOffset(m_selection.end())), false);
}

void TextView::moveToBeginningOfParagraphAndModifySelection()
{
    moveCaret(m_storage->lineStart(m_storage->lineForOffset(selectionHead())), true);
}

void TextView::moveToEndOfParagraphAndModifySelection()
{
    moveCaret(m_storage->lineContentEnd(m_storage->lineForOffset(selectionHead())), true);
}

void TextView::moveToBeginningOfDocument() { moveCaret(0, false); }
void TextView::moveToEndOfDocument() { moveCaret(m_storage->length(), false); }
void TextView::moveToBeginningOfDocumentAndModifySelection() { moveCaret(0, true); }
void TextView::moveToEndOfDocumentAndModifySelection() { moveCaret(m_storage->length(), true); }

int TextView::rowsPerPage() const
{
    // One row less than fits, so a row of context remains after paging. With height 400, inset 10
    // and rows of 20, 380 / 20 gives 19 and the result is 18. The minimum of 1 keeps paging moving
    // in a very low view.
    return std::max(1, int((height() - 2 * m_inset.height()) / m_layout.rowHeight()) - 1);
}

void TextView::pageUp() { moveVertically(-rowsPerPage(), false); }
void TextView::pageDown() { moveVertically(rowsPerPage(), false); }
void TextView::pageUpAndModifySelection() { moveVertically(-rowsPerPage(), true); }
void TextView::pageDownAndModifySelection() { moveVertically(rowsPerPage(), true); }

void TextView::selectAll()
{
    // The anchor is the start, so a later extending move keeps offset 0 selected.
    setSelection(TextRange{0, m_storage->length()}, 0, false);
}

void TextView::selectWord()
{
    const TextRange word = wordRangeAt(m_selection.location);
    setSelection(word, word.location, false);
}

void TextView::selectLine()
{
    // Grows from the current selection, so one that spans several lines takes in their whole
    // range.
    const TextRange lines = m_storage->lineRangeForRange(m_selection);
    setSelection(lines, lines.location, false);
}

// ---------------------------------------------------------------- clipboard

void TextView::copy()
{
    if (m_selection.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_storage->substring(m_selection), QClipboard::Clipboard);
}

void TextView::cut()
{
    // The gate comes before copy(), so a refused cut leaves the clipboard as it was. An empty
    // selection returns before the gate is consulted.
    if (m_selection.isEmpty() || !passEditGate())
        return;
    // Has to come before the removal, which takes away the text to be copied.
    copy();
    if (replaceCharacters(m_selection, QString()))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

void TextView::paste()
{
    pasteText(QGuiApplication::clipboard()->text(QClipboard::Clipboard), m_selection);
}

void TextView::pasteText(const QString& text, TextRange range)
{
    if (text.isEmpty())
        return;
    // Keeps the paste from merging with the typing before it in one undo step.
    breakUndoCoalescing();
    // Line ends are normalised because the code here recognises only a line feed as a line end; a
    // carriage return would be classified as a blank.
    if (replaceCharacters(range, TextStorage::normalizedLineEnds(text)))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

// ---------------------------------------------------------------- keys

namespace {

// One set serves all views. Being local to a function, it is built on first use.
QSet<int>& keysReservedByMenus()
{
    static QSet<int> keys;
    return keys;
}

} // namespace

// Replaces the previous set instead of adding to it, so an empty list lifts all reservations.
void TextView::setKeysReservedByMenus(QList<QKeySequence> keys)
{
    QSet<int>& reserved = keysReservedByMenus();
    reserved.clear();
    for (const QKeySequence& sequence : keys) {
        // Sequences of several strokes are left out, since a single key event cannot be compared
        // with them.
        if (sequence.count() == 1)
            reserved.insert(sequence[0].toCombined());
    }
}

bool TextView::isReservedByMenus(const QKeyEvent* event)
{
    const QSet<int>& reserved = keysReservedByMenus();
    if (reserved.isEmpty())
        return false;
    // Keypad and group switch flags are dropped because they would make the combined value differ
    // from the menu's. Shift stays, as it distinguishes shortcuts.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Shift+Tab arrives as Backtab; the menus write it as Shift+Tab.
    const int key = event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
    return reserved.contains(QKeyCombination(modifiers, Qt::Key(key)).toCombined());
}

bool TextView::handleStandardKey(QKeyEvent* event)
{
    // Checked before the table, so a menu that claims a standard key such as Copy keeps the view
    // from running its own action. False does not end the handling: keyPressEvent() goes on to its
    // remaining cases.
    if (isReservedByMenus(event))
        return false;
    using Action = void (TextView::*)();
    // Searched from the top with the first match winning, so order matters if a platform gives two
    // standard keys the same sequence. Qt supplies the actual keys for each platform.
    static const std::pair<QKeySequence::StandardKey, Action> bindings[] = {
        {QKeySequence::MoveToNextChar, &TextView::moveRight},
        {QKeySequence::MoveToPreviousChar, &TextView::moveLeft},
        {QKeySequence::SelectNextChar, &TextView::moveRightAndModifySelection},
        {QKeySequence::SelectPreviousChar, &TextView::moveLeftAndModifySelection},
        {QKeySequence::MoveToNextWord, &TextView::moveWordRight},
        {QKeySequence::MoveToPreviousWord, &TextView::moveWordLeft},
        {QKeySequence::SelectNextWord, &TextView::moveWordRightAndModifySelection},
        {QKeySequence::SelectPreviousWord, &TextView::moveWordLeftAndModifySelection},
        {QKeySequence::MoveToNextLine, &TextView::moveDown},
        {QKeySequence::MoveToPreviousLine, &TextView::moveUp},
        {QKeySequence::SelectNextLine, &TextView::moveDownAndModifySelection},
        {QKeySequence::SelectPreviousLine, &TextView::moveUpAndModifySelection},
        {QKeySequence::MoveToNextPage, &TextView::pageDown},
        {QKeySequence::MoveToPreviousPage, &TextView::pageUp},
        {QKeySequence::SelectNextPage, &TextView::pageDownAndModifySelection},
        {QKeySequence::SelectPreviousPage, &TextView::pageUpAndModifySelection},
        {QKeySequence::MoveToStartOfLine, &TextView::moveToBeginningOfLine},
        {QKeySequence::MoveToEndOfLine, &TextView::moveToEndOfLine},
        {QKeySequence::SelectStartOfLine, &TextView::moveToBeginningOfLineAndModifySelection},
        {QKeySequence::SelectEndOfLine, &TextView::moveToEndOfLineAndModifySelection},
        {QKeySequence::MoveToStartOfBlock, &TextView::moveToBeginningOfParagraph},
        {QKeySequence::MoveToEndOfBlock, &TextView::moveToEndOfParagraph},
        {QKeySequence::SelectStartOfBlock, &TextView::moveToBeginningOfParagraphAndModifySelection},
        {QKeySequence::SelectEndOfBlock, &TextView::moveToEndOfParagraphAndModifySelection},
        {QKeySequence::MoveToStartOfDocument, &TextView::moveToBeginningOfDocument},
        {QKeySequence::MoveToEndOfDocument, &TextView::moveToEndOfDocument},
        {QKeySequence::SelectStartOfDocument, &TextView::moveToBeginningOfDocumentAndModifySelection},
        {QKeySequence::SelectEndOfDocument, &TextView::moveToEndOfDocumentAndModifySelection},
        {QKeySequence::SelectAll, &TextView::selectAll},
        {QKeySequence::Undo, &TextView::undo},
        {QKeySequence::Redo, &TextView::redo},
        {QKeySequence::Cut, &TextView::cut},
        {QKeySequence::Copy, &TextView::copy},
        {QKeySequence::Paste, &TextView::paste},
        {QKeySequence::Delete, &TextView::deleteForward},
        {QKeySequence::Backspace, &TextView::deleteBackward},
        {QKeySequence::DeleteStartOfWord, &TextView::deleteWordBackward},
        {QKeySequence::DeleteEndOfWord, &TextView::deleteWordForward},
        {QKeySequence::InsertParagraphSeparator, &TextView::insertNewline},
        {QKeySequence::InsertLineSeparator, &TextView::insertNewline},
    };
    for (const auto& [key, action] : bindings) {
        if (event->matches(key)) {
            (this->*action)();
            return true;
        }
    }
    return false;
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    if (handleStandardKey(event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    switch (event->key()) {
    case Qt::Key_Tab:
        // Shift is allowed and selects the back tab; with Control, Alt or Meta the key falls
        // through to the typed text test, which rejects the tab character.
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            modifiers & Qt::ShiftModifier ? insertBacktab() : insertTab();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backtab:
        insertBacktab();
        event->accept();
        return;
    case Qt::Key_Backspace: // Shift+Backspace, which no standard key takes
        if (!(modifiers & ~Qt::ShiftModifier)) {
            deleteBackward();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    // Alt is not excluded, because on some keyboards it composes characters. Control and Meta mark
    // commands, which must not leave text behind.
    if (isTypedText(text) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        insertText(text);
        event->accept();
        return;
    }
    // An ignored key travels on to the parent widget.
    event->ignore();
}

bool TextView::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Tab types into the view rather than moving the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event() would use these keys to change focus before keyPressEvent() saw them,
        // so they are handed over directly. With Control, Alt or Meta they take the normal route.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Typing and moving keys belong to the view even when a shortcut uses them;
        // a menu's key never does.
        auto* key = static_cast<QKeyEvent*>(event);
        // Left unaccepted, the key goes on to trigger the menu's shortcut.
        if (isReservedByMenus(key))
            return QWidget::event(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
        // shortcut. Alt is excluded here, unlike in keyPressEvent(), so an Alt shortcut gets the
        // first chance and the character is typed only if none takes it.
        if ((isTypedText(key->text()) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
            || key->matches(QKeySequence::Backspace) || key->matches(QKeySequence::Delete)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace Platform
