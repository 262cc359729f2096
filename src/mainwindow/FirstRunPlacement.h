#pragma once
// First run: a window with no place stored in section "Windows" opens beside
// the main window instead of over it, the first time it is shown. A stored
// place always wins.
class QWidget;

namespace MainWindow {

// row: 0 level with the main window's top, 1 below the first, and so on.
void PlaceBesideMainOnFirstShow(QWidget* window, QWidget* main, int row);

}  // namespace MainWindow
