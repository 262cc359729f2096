/*
 * Reads the system's facts through uname at each call unless test facts are set, and joins two of
 * them into a display name.
 */
#include "platform/SystemInfo.h"

#include <sys/utsname.h>

namespace Platform::SystemInfo {
namespace {
std::optional<Facts>& forTests() {
    static std::optional<Facts> f;
    return f;
}
}  // namespace

Facts Get() {
    if (forTests()) return *forTests();
    Facts f;
    struct utsname u {};
    if (::uname(&u) == 0) {
        f.name = QString::fromLocal8Bit(u.sysname);
        f.release = QString::fromLocal8Bit(u.release);
        f.build = QString::fromLocal8Bit(u.version);
        f.machine = QString::fromLocal8Bit(u.machine);
    }
    return f;
}

QString DisplayName() {
    const Facts f = Get();
    // With the name or the release empty the other stands alone, without a stray blank.
    if (f.release.isEmpty()) return f.name;
    return f.name.isEmpty() ? f.release : f.name + u' ' + f.release;
}

void SetForTests(std::optional<Facts> facts) { forTests() = std::move(facts); }

}  // namespace Platform::SystemInfo
