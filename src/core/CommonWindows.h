#pragma once
// Window places, tooltips, the shell and help: the services every window
// shares. The only part of core that knows widgets.
//
// Places and sizes are stored in section "Windows" in twips (15 to the
// pixel) under the window's objectName followed by "Left", "Top", "Width",
// "Height" and "WindowState" (0 normal, 1 minimized, 2 maximized); left and
// top are of the window's client area, so a value read back is the value
// written. A window counts as sizable unless its minimum and maximum sizes
// are equal (setFixedSize); only sizable windows get their size back.
#include <QList>
#include <QSize>
#include <QRect>
#include <QString>
#include <functional>
#include <cstdint>

class QComboBox;
class QWidget;

namespace Common {

// Start-of-run values: the primary screen's size, "DualMonitor", an empty
// browser path. Called by Initialize.
void InitializeWindowServices();

void SetDualMonitor(bool enabled);  // also saves Windows\DualMonitor
bool GetDualMonitor();

// The stored edge, or 0 when it lies off the screen (left and top are not
// clamped while dual monitors are on).
int32_t ReasonableLeft(int32_t twips);
int32_t ReasonableTop(int32_t twips);
// The stored size, or half the start-up screen size when it does not fit.
int32_t ReasonableWidth(int32_t twips);
int32_t ReasonableHeight(int32_t twips);

// Puts back place, size (sizable windows) and state. A stored value that is
// not a number is reported and that value keeps the window's own; a window
// that would come back on no screen at all comes back at 0, 0.
void RestoreWindowPosition(QWidget* window);
void RestoreWindowPosition(QWidget* window, const QString& name);
// Whether the window's last restore put it at a place stored for it: false
// when none was stored, a stored edge was no number, or the place lay off the
// screen (the clamps then moved it), so that a first-show rule may place it.
bool PlaceRestored(const QWidget* window);
// Saves state and normal place and size, once the window has been shown since
// it was loaded: a window never shown has no place of its own, and saving its
// designed one would later count as the operator's.
void SaveWindowPosition(QWidget* window);
void SaveWindowPosition(QWidget* window, const QString& name);

// Tooltips: the store covers the windows open when it is built, by name (a
// window of that name made again later is covered too), and the windows
// whose load a start-up step before it deferred. Returns General\ShowToolTips
// (default True); an unreadable value is reported and counts as False.
// While the explanations are off, every control of a covered window shows
// no tooltip: one it is given later (built at the window's first use, set by
// the program, or brought in from elsewhere) is kept as its own and shown
// when they are on again. Windows outside the store keep their own.
bool InitializeTooltips();
void SaveTooltips();
void HideTooltips();
void RestoreTooltips();
void SaveTooltipSetting(bool shown);
// The window of this name, made only at its first use, counts as loaded now.
void NoteWindowLoadDeferred(const QString& windowName);
// The run's store ends (Terminate): windows made after it are not covered.
void TerminateTooltips();

void SetBrowserPathname(const QString& pathname);
QString GetBrowserPathname();

// Opens file (an address or a local file) through the desktop, or, with
// parameters, starts file as a program with parameters as its one
// argument. The operation and show command are accepted as the callers
// give them ("Open", 1). False when nothing could be opened.
bool RunShellExecute(const QString& operation, const QString& file, const QString& parameters = QString(),
                     const QString& directory = QString(), int32_t showCommand = 1);
// Opens a page of the Help folder in the configured browser, or through
// the desktop; a missing page gives the "missing help file: " box.
void InvokeHelp(const QString& page);
// Where a place in a page of the Help folder is, as a file address an
// operator can open ("file:///.../Help/Index.htm#databases").
QString HelpAddress(const QString& page, const QString& anchor);

// Selects the first entry equal to item without regard to case; the list's
// currentIndexChanged runs at once, also when the entry was selected
// already. False, and the selection unchanged, when no entry is equal.
bool SetCombo(QComboBox* list, const QString& item);
// The window's frame size, taking the frame of another shown window while
// this one has none yet.
QSize FrameSize(const QWidget* window);
// Moves the window so that its frame lies whole on the available area of the
// screen it is on (a frame larger than the screen keeps its top left corner on it).
void KeepFrameOnScreen(QWidget* window);
// From now on, each show of the window runs its own show handling first and
// then keeps it whole on the screen (RestoreWindowPosition does this).
void KeepWholeOnScreenWhenShown(QWidget* window);
// Whether a window at r (its frame) shows enough of its title strip on some
// screen to be grabbed and moved.
bool TitleStripOnSomeScreen(const QRect& r);
// place runs once, at the next show, after the window's own show handling
// (by its real size) and before it is kept whole on the screen.
void PlaceOnFirstShow(QWidget* window, std::function<void()> place);

// Escape closes the window (through its own close handling) when none of its
// controls takes the key, as it closes the program's dialogs.
void CloseOnEscape(QWidget* window);
// Keeps the window above all others without moving or sizing it.
void MakeTopMostZOrder(QWidget* window);

// The windows in the order they were loaded (first use of a window's place
// counts as its load; the main window notes itself first). A window deleted
// drops out; loaded again, it comes last. From its note on, its first show is
// remembered (WasShown).
void NoteWindowLoaded(QWidget* window);
bool WasShown(const QWidget* window);
QList<QWidget*> LoadedWindows();

void ResetWindowServicesForTests();

}  // namespace Common
