#pragma once
// The system's UTC clock, replaceable in tests.
#include <QDateTime>
#include <functional>

namespace Platform::Clock {
QDateTime UtcNow();  // always Qt::UTC
// Replaces the clock until reset with an empty function.
void SetForTests(std::function<QDateTime()> now);
}
