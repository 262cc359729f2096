// The map frame's buttons that open, plot on or clear the world map. What
// "World" opens (the built-in window or the outside map) is the world map's
// choice; "Plot" with Ctrl held opens the plot dialog instead of plotting.
#include "core/Common.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"

#include <QLineEdit>
#include <QPushButton>

void TarvelMain::connectMapButtons() {
    connect(c_.EarthMapCmd, &QPushButton::clicked, this, &TarvelMain::EarthMapCmd_Click);
    connect(c_.ClearSpotsCmd, &QPushButton::clicked, this, &TarvelMain::ClearSpotsCmd_Click);
    connect(c_.SpotCmd, &QPushButton::clicked, this, &TarvelMain::SpotCmd_Click);
    c_.SpotCmd->installEventFilter(this);  // the press records the modifier keys
}

void TarvelMain::SpotCmd_MouseDown(int shift) { plotShift_ = shift; }

void TarvelMain::SpotCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.SpotCmd_Click"), [this] {
        if (plotShift_ & 2) MainWindow::GetHooks().showPlotDialog();
        else MainWindow::GetHooks().spotCurrentPosition();
    });
}

void TarvelMain::EarthMapCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.EarthMapCmd_Click"), [this] {
        Common::DebugLog(QStringLiteral("TarvelMain.EarthMapCmd_Click"));
        MainWindow::GetHooks().showWorldMap();
        SafeFocus(c_.Prefix, true);
    });
}

void TarvelMain::ClearSpotsCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.ClearSpotsCmd_Click"),
                      [] { MainWindow::GetHooks().clearSpotTable(); });
}
