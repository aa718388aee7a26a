#pragma once

#include <Platform/UI/Alert.h>

#include <QAbstractItemView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <deque>
#include <algorithm>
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
        // A list accessory: its number of rows, and the widgets it is made of.
        qsizetype accessoryRows = 0;
        qsizetype accessoryWidgets = 0;
    };

    AlertAnswers()
        : m_previous(Platform::Alert::answerHookForTesting)
    {
        Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
            ShownAlert shown{alert.messageText, alert.informativeText, {}, 0, 0};
            if (QWidget* accessory = alert.accessoryView) {
                shown.accessoryText = accessory->property("plainText").toString();
                shown.accessoryWidgets = accessory->findChildren<QWidget*>().size() + 1;
                auto* list = qobject_cast<QAbstractItemView*>(accessory);
                if (!list)
                    list = accessory->findChild<QAbstractItemView*>();
                if (list && list->model()) {
                    // A list's lines as a text accessory would show them (the first thousand).
                    const QAbstractItemModel& model = *list->model();
                    shown.accessoryRows = model.rowCount();
                    QStringList rows;
                    for (int row = 0; row < std::min(model.rowCount(), 1000); ++row)
                        rows.append(model.index(row, 0).data().toString());
                    shown.accessoryText = rows.join(u'\n');
                }
            }
            alerts.push_back(std::move(shown));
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
