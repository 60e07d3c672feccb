// The clock, so that reports and exports can be tested at a fixed time.
#pragma once

#include <QDateTime>

namespace quillet {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at = {}) : at(std::move(at)) {}
    QDateTime now() const override { return at; }
    QDateTime at;
};

} // namespace quillet
