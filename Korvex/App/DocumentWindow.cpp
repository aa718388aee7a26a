#include "DocumentWindow.h"

#include "EditorStandIn.h"
#include "EditorTextView.h"
#include "Localization.h"

#include <QCloseEvent>

DocumentWindow::DocumentWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(Localization::string(QStringLiteral("未命名")));
    setCentralWidget(makeContentView());
    resize(1000, 700);
}

QWidget* DocumentWindow::makeContentView()
{
    QWidget* view = makeStandInEditorTextView();
    view->setObjectName(QStringLiteral("DocumentContentView"));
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
