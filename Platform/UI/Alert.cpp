/*
 * Builds a QMessageBox from the alert's fields, shows it modally or as a sheet, and turns the
 * clicked button into a response code. Each button carries its index as a property, which
 * responseOf reads after the box closes. The accessory view is lent to the box and must be taken
 * back before the box is deleted. With the test hook set, no box is made and the hook's answer is
 * used.
 */
#include "Alert.h"

#include "DialogPresentation.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/Result.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace Platform {

namespace {

// Ties a button to the order in which it was added, whatever order the box shows the buttons in.
const char* const kIndexProperty = "korvexAlertButtonIndex";

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::informational:
        return QMessageBox::Information;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    case Alert::Style::warning:
        break;
    }
    return QMessageBox::Warning;
}

// The message box has no place for an extra view: put it between the texts and
// the buttons.
void insertAccessory(QMessageBox* box, QWidget* accessory)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    auto* buttons = box->findChild<QDialogButtonBox*>();
    const int index = grid && buttons ? grid->indexOf(buttons) : -1;
    if (index < 0) {
        qWarning("Alert: cannot place the accessory view");
        return;
    }
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(buttons);
    // The accessory takes the buttons' row and they move one down. With buttons at row 3, column
    // 0, spanning 3 columns, it gets row 3, columns 1 and 2, and the buttons go to row 4.
    grid->addWidget(accessory, row, 1, 1, std::max(1, columnSpan - 1));
    grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
    accessory->show();
}

} // namespace

std::function<int(const Alert&)> Alert::answerHookForTesting;

int Alert::addButton(const QString& title, bool isCancelButton)
{
    m_buttonTitles.append(title);
    const int index = int(m_buttonTitles.size()) - 1;
    // A later cancel button takes the place of an earlier one.
    if (isCancelButton)
        m_cancelButton = index;
    return index;
}

// Adds no button itself, so makeBox supplies the OK button.
Alert Alert::forError(const Error& error)
{
    Alert alert;
    alert.messageText = error.description;
    return alert;
}

QMessageBox* Alert::makeBox(QWidget* parent) const
{
    auto* box = new QMessageBox(parent);
    // A prompt for a line of text is a question, not a warning: no sign beside it.
    const bool asksForText = accessoryView
                             && (qobject_cast<QLineEdit*>(accessoryView.data()) || accessoryView->findChild<QLineEdit*>());
    box->setIcon(asksForText && alertStyle != Style::critical ? QMessageBox::NoIcon : iconFor(alertStyle));
    box->setTextFormat(Qt::PlainText);
    box->setText(messageText);
    if (!informativeText.isEmpty()) {
        // The informative label guesses the format; escaped text always reads as plain.
        box->setInformativeText(Qt::convertFromPlainText(informativeText, Qt::WhiteSpaceNormal));
    }
    if (m_buttonTitles.isEmpty()) {
        QAbstractButton* ok = box->addButton(QMessageBox::Ok);
        // Index 0 makes the supplied button answer firstButtonReturn, like a first button that was
        // added.
        ok->setProperty(kIndexProperty, 0);
    }
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        // The cancel test comes first, so a first button that is also the cancel button gets the
        // reject role and is still the default.
        const QMessageBox::ButtonRole role = i == m_cancelButton ? QMessageBox::RejectRole
            : i == 0                                             ? QMessageBox::AcceptRole
                                                                 : QMessageBox::ActionRole;
        QPushButton* button = box->addButton(m_buttonTitles.at(i), role);
        button->setProperty(kIndexProperty, i);
        if (i == 0)
            box->setDefaultButton(button);
        if (i == m_cancelButton)
            box->setEscapeButton(button);
    }
    if (accessoryView)
        insertAccessory(box, accessoryView);
    // Recorded as the hidden box's focus widget, it keeps the focus when the box
    // appears instead of the first button.
    if (initialFirstResponder)
        initialFirstResponder->setFocus(Qt::OtherFocusReason);
    return box;
}

// The button with index 1 gives 1001. Without a clicked button, or with one that has no index, the
// answer is abortResponse.
int Alert::responseOf(QMessageBox* box) const
{
    const QAbstractButton* clicked = box->clickedButton();
    const QVariant index = clicked ? clicked->property(kIndexProperty) : QVariant();
    return index.isValid() ? firstButtonReturn + index.toInt() : abortResponse;
}

// Must run while the box still exists: a widget is deleted with its parent, and the accessory
// belongs to the caller.
void Alert::returnAccessoryView() const
{
    if (accessoryView) {
        accessoryView->hide();
        accessoryView->setParent(nullptr);
    }
}

int Alert::runModal()
{
    if (answerHookForTesting)
        return answerHookForTesting(*this);
    int response = abortResponse;
    QMessageBox* box = makeBox(nullptr);
    // Capturing by reference works because presentModal returns only after the callback has run.
    presentModal(box, [&] {
        response = responseOf(box);
        returnAccessoryView();
    });
    return response;
}

void Alert::beginSheet(QWidget* window, std::function<void(int response)> completion)
{
    if (answerHookForTesting) {
        const int answer = answerHookForTesting(*this);
        // The hook answers at once, but the completion is queued, so callers see it arrive after
        // beginSheet returns, as with a real sheet.
        Dispatch::mainAsync([completion = std::move(completion), answer] {
            if (completion)
                completion(answer);
        });
        return;
    }
    QMessageBox* box = makeBox(window);
    // The alert itself may be gone when the sheet ends: keep a copy.
    presentAsSheet(box, window, [self = *this, box, completion = std::move(completion)] {
        const int response = self.responseOf(box);
        // Comes before the completion, which can then read the accessory view already free of the
        // box.
        self.returnAccessoryView();
        if (completion)
            completion(response);
    });
}

} // namespace Platform
