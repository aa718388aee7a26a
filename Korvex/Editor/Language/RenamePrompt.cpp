#include "RenamePrompt.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/DialogPresentation.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace RenamePrompt {

std::optional<QString> ask(const QString& initial, const QString& title, QWidget* parent)
{
    QString field = initial;
    bool confirmed = false;
    if (answerForTesting) {
        std::tie(field, confirmed) = answerForTesting(initial);
    } else {
        QDialog dialog(parent);
        dialog.setWindowTitle(title);
        auto* layout = new QVBoxLayout(&dialog);
        auto* heading = new QLabel(title, &dialog);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        layout->addWidget(new QLabel(Localization::string(QStringLiteral("輸入新的名稱：")), &dialog));
        auto* edit = new QLineEdit(initial, &dialog);
        edit->setFixedSize(280, 24);
        edit->selectAll();
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(&dialog);
        QPushButton* rename = buttons->addButton(Localization::string(QStringLiteral("重新命名")), QDialogButtonBox::AcceptRole);
        buttons->addButton(Localization::string(QStringLiteral("取消")), QDialogButtonBox::RejectRole);
        rename->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        edit->setFocus();
        Platform::keepInFront(&dialog);
        confirmed = dialog.exec() == QDialog::Accepted;
        field = edit->text();
    }
    if (!confirmed)
        return std::nullopt;
    const QString trimmed = field.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace RenamePrompt
