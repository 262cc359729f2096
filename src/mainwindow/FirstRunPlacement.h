#pragma once
// First run: a window that its restore did not put at a stored place (none
// is stored in section "Windows", or the stored one lies off the screen) opens,
// the first time it is shown, beside the main window in room that no other of
// the program's windows takes, so that none hides another's content. Where the
// screen has no such room it opens in the cascade beside the main window. A
// dialog for the main window's work takes only room that touches it. A
// stored place on the screen always wins.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace MainWindow {

// The free place nearest to `near` (by the sum of the horizontal and vertical
// distance) for a frame of `size` that lies wholly on `screen` and meets none
// of `taken`, and, when `touching` is given, touches that frame. The places
// tried are the corners that the screen's edges and the edges of the taken
// frames make; none when no such place is free.
std::optional<QPoint> FreePlace(QSize size, const QRect& screen, const QList<QRect>& taken, QPoint near,
                                const QRect& touching = QRect());

// Where a window may take free room.
enum class Reach {
    AnywhereOnTheScreen,  // a window of its own: free room wherever it is
    BesideMain,           // a dialog for the main window's work (the plot dialog):
                          // only free room touching it, else the cascade beside it
};

// row: the window's step in the cascade (0 level with the main window's top,
// 1 a step below, and so on), used only where the screen has no free room.
void PlaceBesideMainOnFirstShow(QWidget* window, QWidget* main, int row, Reach reach = Reach::AnywhereOnTheScreen);

}  // namespace MainWindow
