#pragma once

// The application object of test and benchmark programs: a QApplication where
// KORVEX_GUI_TEST_MAIN is defined, otherwise a QCoreApplication.

#include <QtGlobal>
#ifdef KORVEX_GUI_TEST_MAIN
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Call before the application object exists: the offscreen platform unless one
// is chosen, the switch that keeps runs away from the user's settings and data,
// the source language for interface texts, and the context sharing the program
// itself sets.
inline void prepareTestApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KORVEX_TESTING", "1");
    // Interface texts stay in their Traditional Chinese source form unless a test
    // chooses a language, whatever the language of the machine running the tests.
    qputenv("LANGUAGE", "zh_TW");
#ifdef KORVEX_GUI_TEST_MAIN
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
}
