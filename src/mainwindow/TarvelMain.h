#pragma once
// The main window. Closing it ends the program.
#include <QMainWindow>

class TarvelMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TarvelMain(QWidget* parent = nullptr);
    ~TarvelMain() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
