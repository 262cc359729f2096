#pragma once
// Small text helpers shared by many procedures: path parts, digit and
// integer tests, file addresses. Paths use "/" as on this system.
#include <QString>

namespace Common {

// The folder part of a path: "" when it has no "/", "/" for a file in the
// root folder, else everything before the last "/".
QString ContainingDirectory(const QString& path);
// Everything after the last "/"; the whole text when it has none.
QString SimpleName(const QString& path);
// True when the text starts with a digit 0-9.
bool IsDigit(const QString& text);
// True when the text, after leading blanks, is an optional sign and digits
// only, with a value in -32768..32767.
bool IsInteger(const QString& text);
// The local path as a "file:///" address, every character that an address
// cannot hold percent-encoded (a blank as "%20").
QString HTTPFilename(const QString& path);

}  // namespace Common
