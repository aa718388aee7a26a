#pragma once

#include <Platform/UI/Alert.h>

#include <QString>
#include <QVariant>
#include <QWidget>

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
        QString accessoryText;  // what a text accessory (a list of files, a field) shows
    };

    AlertAnswers()
        : m_previous(Platform::Alert::answerHookForTesting)
    {
        Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
            const QString accessory = alert.accessoryView ? alert.accessoryView->property("plainText").toString() : QString();
            alerts.push_back({alert.messageText, alert.informativeText, accessory});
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
