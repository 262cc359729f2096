/*
 * Reads UTC time through one process-wide replaceable function, falling back to Qt's clock when it
 * is empty.
 */
#include "platform/Clock.h"

namespace Platform::Clock {
namespace {
std::function<QDateTime()>& override_() {
    static std::function<QDateTime()> fn;
    return fn;
}
}  // namespace

QDateTime UtcNow() {
    // Converted because a replacement may return local time.
    if (override_()) return override_()().toUTC();
    return QDateTime::currentDateTimeUtc();
}

void SetForTests(std::function<QDateTime()> now) { override_() = std::move(now); }
}  // namespace Platform::Clock
