#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGINT and SIGTERM, taken while this lives: the handler only writes to a pipe, and the event
// loop calls `stop` for it, so a signal stops the work as its own Cancel does, between two safe
// points, instead of killing the process mid-step.
class SignalStop final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalStop)

public:
    explicit SignalStop(std::function<void()> stop);
    ~SignalStop() override;

    bool stopped() const { return m_stopped; }

private:
    std::function<void()> m_stop;
    QSocketNotifier* m_notifier = nullptr;
    bool m_stopped = false;
};
