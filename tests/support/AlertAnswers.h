#pragma once

#include <Platform/UI/Alert.h>

#include <QString>

#include <deque>
#include <functional>
#include <vector>

// While it lives, alerts are not shown: each is recorded and answered from the
// queue of answers (closed without a button when the queue is empty).
class AlertAnswers {
public:
    struct ShownAlert {
        QString message;
        QString informative;
    };

    AlertAnswers()
        : m_previous(Platform::Alert::answerHookForTesting)
    {
        Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
            alerts.push_back({alert.messageText, alert.informativeText});
            if (answers.empty())
                return Platform::Alert::abortResponse;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
    ~AlertAnswers() { Platform::Alert::answerHookForTesting = m_previous; }
    AlertAnswers(const AlertAnswers&) = delete;
    AlertAnswers& operator=(const AlertAnswers&) = delete;

    std::vector<ShownAlert> alerts;
    std::deque<int> answers;

private:
    std::function<int(const Platform::Alert&)> m_previous;
};
