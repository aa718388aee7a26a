/*
 * Builds the whole dialog in its constructor as one centred column, then fixes its size;
 * programIcon() is static, so the icon can also be had without a panel.
 */
#include "AboutPanel.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/Foundation/Bundle.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 64;
// Room for the title "About Korvex" in any of the interface languages and for
// the window manager's buttons beside it.
constexpr int panelMinimumWidth = 300;

} // namespace

AboutPanel::AboutPanel(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Localization::string(QStringLiteral("關於 Korvex")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);

    // With a null icon both the label and its gap are left out, so the name moves to the top.
    const QIcon icon = programIcon();
    if (!icon.isNull()) {
        auto* image = new QLabel(this);
        image->setPixmap(icon.pixmap(iconSide, iconSide));
        image->setAlignment(Qt::AlignCenter);
        layout->addWidget(image);
        layout->addSpacing(4);
    }
    auto* name = new QLabel(QStringLiteral("Korvex"), this);
    QFont nameFont = name->font();
    nameFont.setPixelSize(18);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    // KORVEX_VERSION has to expand to a string literal, since QStringLiteral takes nothing else.
    auto* version = new QLabel(QStringLiteral(KORVEX_VERSION), this);
    version->setAlignment(Qt::AlignCenter);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);
    layout->addSpacing(8);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Localization::string(QStringLiteral("好")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, Qt::AlignCenter);

    // Measured last, when every text and font is set. The larger value wins per dimension: a hint
    // of 220x180 gives 300x180, one of 340x180 stays.
    const QSize size = sizeHint().expandedTo(QSize(panelMinimumWidth, 0));
    setFixedSize(size);
}

QIcon AboutPanel::programIcon()
{
    const QIcon installed = QIcon::fromTheme(QStringLiteral("korvex"));
    if (!installed.isNull())
        return installed;
    // <prefix>/share/korvex -> <prefix>/share/icons/...
    const QString staged = Platform::Bundle::resourcesDirectory()
                           + QStringLiteral("/../icons/hicolor/scalable/apps/korvex.svg");
    // The existence check matters because a QIcon made from a missing file is not null, which
    // would hide the fallback. The window icon is itself null if none was set.
    return QFile::exists(staged) ? QIcon(staged) : QApplication::windowIcon();
}
