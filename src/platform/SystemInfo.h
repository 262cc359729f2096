#pragma once
// Facts of the running operating system for the error-log header (uname).
#include <QString>
#include <optional>

namespace Platform::SystemInfo {

struct Facts {
    QString name;     // "Linux"
    QString release;  // kernel release, "6.1.0-18-amd64"
    QString build;    // kernel build text, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"
    QString machine;  // "x86_64"
};

// The facts in force: the test facts when set, else uname's (empty fields
// when uname fails).
Facts Get();
// "Linux 6.1.0-18-amd64": the system's display name.
QString DisplayName();
// Replaces the facts until called with std::nullopt.
void SetForTests(std::optional<Facts> facts);

}  // namespace Platform::SystemInfo
