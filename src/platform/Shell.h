#pragma once
// Opening addresses, files and programs for the operator. Addresses and
// local files go to the desktop's handler (QDesktopServices); a program is
// started detached with its argument list as given. Nothing ever passes
// through a shell, so no text can become a command.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace Platform::Shell {

// An address with a scheme ("https://...", "mailto:...", "file:///...") is
// opened as it is; anything else is taken as a local path and opened as
// QUrl::fromLocalFile. False when the handler refused or the target is empty.
bool Open(const QString& target);
bool OpenUrl(const QUrl& url);
// Starts program with exactly these arguments in directory (the current
// folder when empty); false when it could not be started.
bool Start(const QString& program, const QStringList& arguments, const QString& directory = QString());

// True when text is an address with a scheme of two or more letters (so
// "C:" of a drive letter is not taken for one).
bool IsAddress(const QString& text);

// What would be launched, for tests: either url, or program + arguments.
struct Request {
    QUrl url;
    QString program;
    QStringList arguments;
    QString directory;
};
// Every launch goes to launcher instead (its result is the launch's result)
// until reset with an empty function.
void SetLauncherForTests(std::function<bool(const Request&)> launcher);

}  // namespace Platform::Shell
