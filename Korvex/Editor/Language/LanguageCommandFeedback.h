#pragma once

#include <QApplication>

#include <functional>

// How the language commands say that they found nothing or cannot run: the
// system beep. Automatic requests (hover, completion) never call it. Tests
// count the beeps through the hook. Main thread only.
namespace LanguageCommandFeedback {

inline std::function<void()> beepHookForTesting;

inline void beep()
{
    if (beepHookForTesting)
        beepHookForTesting();
    else
        QApplication::beep();
}

} // namespace LanguageCommandFeedback
