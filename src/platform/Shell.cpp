/*
 * Checks a target, then hands it to the launcher function if one is set and otherwise to Qt's
 * desktop or process calls.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>

namespace Platform::Shell {
namespace {
// A function-local static is built on first use, so it is ready even for a call made during
// another file's static initialisation.
std::function<bool(const Request&)>& launcher() {
    static std::function<bool(const Request&)> fn;
    return fn;
}
}  // namespace

bool IsAddress(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

bool OpenUrl(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) return false;
    // The launcher is asked only after the check, so it never sees an empty or invalid address.
    if (launcher()) return launcher()(Request{url, {}, {}, {}});
    return QDesktopServices::openUrl(url);
}

bool Open(const QString& target) {
    const QString t = target.trimmed();
    if (t.isEmpty()) return false;
    return OpenUrl(IsAddress(t) ? QUrl(t) : QUrl::fromLocalFile(t));
}

bool Start(const QString& program, const QStringList& arguments, const QString& directory) {
    if (program.trimmed().isEmpty()) return false;
    if (launcher()) return launcher()(Request{{}, program, arguments, directory});
    return QProcess::startDetached(program, arguments, directory);
}

void SetLauncherForTests(std::function<bool(const Request&)> fn) { launcher() = std::move(fn); }

}  // namespace Platform::Shell
