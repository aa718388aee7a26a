#pragma once

#include <QObject>

// Answers the two "open with Korvex" services. On Linux they are actions of the
// desktop entry that start a launch, which the single-instance path forwards, so
// the provider holds nothing; it is kept for the life of the process.
class FinderServiceProvider : public QObject {
    Q_OBJECT
public:
    explicit FinderServiceProvider(QObject* parent = nullptr);
};
