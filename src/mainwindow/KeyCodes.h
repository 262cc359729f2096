#pragma once
// Key presses as the key-press handlers see them: one character code per
// typed key (Enter 13, Ctrl+Enter 10, Backspace 8, Ctrl+letter 1..26).
#include <QKeyEvent>
#include <QString>
#include <functional>

namespace KeyCodes {

inline constexpr int kEnter = 13;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kBackspace = 8;
inline constexpr int kCtrlC = 3;
inline constexpr int kCtrlV = 22;
inline constexpr int kCtrlX = 24;
inline constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// The character a key press types; -1 for keys that type nothing (arrows,
// Delete, Home, End, Tab, function keys).
inline int CharacterOf(const QKeyEvent* k) {
    const int key = k->key();
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return ctrl ? kCtrlEnter : kEnter;
    if (key == Qt::Key_Backspace) return kBackspace;
    if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    const QString text = k->text();
    if (text.isEmpty()) return -1;
    const int ch = text.at(0).unicode();
    if (ch == '\t' || ch == 127) return -1;
    return ch;
}

// Ctrl+A, Ctrl+Z, Ctrl+Y and the like: editing, never typing. Ctrl+C, V and
// X are characters the handlers see (they colour or clear on them).
inline bool IsEditingShortcut(const QKeyEvent* k, int ch) {
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    return ctrl && ch != kCtrlC && ch != kCtrlV && ch != kCtrlX && ch != kCtrlEnter && ch != kEnter && ch != kBackspace;
}

// A filtered box: true when the press is to be dropped. The handler sees
// typed characters, Enter, Backspace and Ctrl+C/V/X and says whether each
// passes; editing keys (arrows, Home, End, Delete, Ctrl+A, Ctrl+Z, ...) are
// never the filter's business.
inline bool Dropped(const QKeyEvent* k, const std::function<bool(int character)>& keyPress) {
    const int ch = CharacterOf(k);
    if (ch < 0) return false;
    if (IsEditingShortcut(k, ch)) return false;
    return !keyPress(ch);
}

}  // namespace KeyCodes
