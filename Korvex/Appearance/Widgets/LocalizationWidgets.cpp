// The widget walkers declared in Localization.h. They bring every text they meet
// back to its source (staticText) and translate it again, so one pass serves a
// tree built from source texts and one showing an earlier language alike.

#include <Korvex/Appearance/Localization.h>

#include <Platform/Text/TextView.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

namespace {

bool sourceLanguageInForce()
{
    return Localization::resolvedLanguage() == AppLanguage::traditionalChinese;
}

// Runs the setter only when the translation differs, so a second pass over an
// unchanged window repaints nothing.
template <typename Setter>
void retranslate(const QString& text, Setter&& set)
{
    // A widget without a tooltip, label or placeholder stops here and never reaches the lookup.
    if (text.isEmpty())
        return;
    const QString translated = Localization::staticText(text);
    if (translated != text)
        set(translated);
}

void localizeActions(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        action->setText(Localization::staticText(action->text()));
        // The overload for menus translates the submenu's title as well as its actions. When the
        // action is the submenu's own menuAction(), that title is the text just set, so it passes
        // through staticText twice; this works because staticText starts from the source of a text
        // already translated.
        if (QMenu* submenu = action->menu())
            Localization::localize(submenu);
    }
}

bool isComboSeparator(const QComboBox* combo, int index)
{
    // QComboBox::insertSeparator marks its items with this description, and the class offers no
    // public query for it.
    return combo->itemData(index, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void localizeHeader(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    for (int section = 0; section < model->columnCount(); ++section) {
        const QVariant header = model->headerData(section, Qt::Horizontal, Qt::DisplayRole);
        // The default headerData() returns the section number as an integer, for example 1 for
        // section 0. The type test keeps such headers from being turned into strings.
        if (header.typeId() != QMetaType::QString)
            continue;
        // A model that does not implement setHeaderData keeps its header, since the base class
        // just returns false.
        retranslate(header.toString(), [&](const QString& text) {
            model->setHeaderData(section, Qt::Horizontal, text, Qt::DisplayRole);
        });
    }
}

// The tests are separate rather than chained because one widget can match several: a QPushButton
// has its tooltip, its text and its menu handled in turn.
void localizeOne(QWidget* view)
{
    retranslate(view->toolTip(), [view](const QString& text) { view->setToolTip(text); });

    if (auto* label = qobject_cast<QLabel*>(view))
        retranslate(label->text(), [label](const QString& text) { label->setText(text); });
    if (auto* field = qobject_cast<QLineEdit*>(view))  // its content is the user's
        retranslate(field->placeholderText(), [field](const QString& text) { field->setPlaceholderText(text); });
    if (auto* button = qobject_cast<QAbstractButton*>(view))
        retranslate(button->text(), [button](const QString& text) { button->setText(text); });
    if (auto* button = qobject_cast<QPushButton*>(view); button && button->menu())
        Localization::localize(button->menu());
    if (auto* button = qobject_cast<QToolButton*>(view); button && button->menu())
        Localization::localize(button->menu());
    // An editable combo box is left out with all its items. Its inner line edit is a child widget,
    // so localizeTree still reaches it, for its tooltip and placeholder only.
    if (auto* combo = qobject_cast<QComboBox*>(view); combo && !combo->isEditable()) {
        for (int index = 0; index < combo->count(); ++index) {
            if (isComboSeparator(combo, index))
                continue;
            retranslate(combo->itemText(index), [&](const QString& text) { combo->setItemText(index, text); });
        }
    }
    if (auto* tabs = qobject_cast<QTabBar*>(view)) {
        for (int index = 0; index < tabs->count(); ++index)
            retranslate(tabs->tabText(index), [&](const QString& text) { tabs->setTabText(index, text); });
    }
    // Both classes derive from QAbstractItemView, which is what makes the static_cast valid.
    if (qobject_cast<QTableView*>(view) || qobject_cast<QTreeView*>(view))
        localizeHeader(static_cast<QAbstractItemView*>(view));
}

void localizeTree(QWidget* view)
{
    localizeOne(view);
    for (QObject* child : view->children()) {
        // children() also holds layouts, actions and other plain objects, so the widget test must
        // come before the cast. Child menus are passed over here; the menu of a button is reached
        // through its menu() in localizeOne.
        if (child->isWidgetType() && !qobject_cast<QMenu*>(child))
            localizeTree(static_cast<QWidget*>(child));
    }
}

void makeLeftToRight(QTextDocument* document)
{
    // Starting from the present option keeps its other settings, such as the wrap mode and tab
    // stops.
    QTextOption option = document->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    document->setDefaultTextOption(option);
}

} // namespace

void Localization::localize(QMenu* menu)
{
    if (!menu || sourceLanguageInForce())
        return;
    menu->setTitle(staticText(menu->title()));
    localizeActions(menu->actions());
}

void Localization::localize(QMenuBar* menuBar)
{
    if (!menuBar || sourceLanguageInForce())
        return;
    localizeActions(menuBar->actions());
}

void Localization::localize(QWidget* view)
{
    if (!view || sourceLanguageInForce())
        return;
    // Overloads are chosen by static type, so a menu or menu bar passed as a plain QWidget arrives
    // here and is sent on by its real type. The typed pointers select the other overloads, so this
    // does not call itself.
    if (auto* menuBar = qobject_cast<QMenuBar*>(view)) {
        localize(menuBar);
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(view)) {
        localize(menu);
        return;
    }
    localizeTree(view);
}

void Localization::enforceEditorLTR(QWidget* view)
{
    if (!view)
        return;
    if (auto* editor = qobject_cast<QPlainTextEdit*>(view); editor && !editor->isReadOnly()) {
        // An explicit direction also stops the widget from taking over later direction changes of
        // its parent.
        editor->setLayoutDirection(Qt::LeftToRight);
        makeLeftToRight(editor->document());
    }
    // The program's own text view lays out left to right only; it just must not
    // inherit a right-to-left direction for its scrolling and carets.
    if (auto* textView = qobject_cast<Platform::TextView*>(view); textView && textView->isEditable())
        textView->setLayoutDirection(Qt::LeftToRight);
    if (auto* editor = qobject_cast<QTextEdit*>(view); editor && !editor->isReadOnly()) {
        editor->setLayoutDirection(Qt::LeftToRight);
        // setAlignment acts on the current paragraph, while the document option set next covers
        // the blocks that have no alignment of their own.
        editor->setAlignment(Qt::AlignLeft);
        makeLeftToRight(editor->document());
    }
    // Unlike localizeTree, this walk also enters menus, and it runs whatever language is resolved.
    for (QObject* child : view->children()) {
        if (child->isWidgetType())
            enforceEditorLTR(static_cast<QWidget*>(child));
    }
}
