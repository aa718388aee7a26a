#include "DocumentWindow.h"

#include "Localization.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

DocumentWindow::DocumentWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(Localization::string(QStringLiteral("未命名")));
    setCentralWidget(makeContentView());
    resize(1000, 700);
}

QWidget* DocumentWindow::makeContentView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("DocumentContentView"));
    auto* layout = new QVBoxLayout(view);
    auto* label = new QLabel(Localization::string(QStringLiteral("未命名")), view);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    view->setFocusPolicy(Qt::StrongFocus);
    return view;
}

void DocumentWindow::focusEditor()
{
    if (QWidget* content = centralWidget())
        content->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && onClose)
        onClose(this);
}
