// The map frame's buttons that open or clear the world map. What "World"
// opens (the built-in window or the outside map) is the world map's choice.
#include "core/Common.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"

#include <QLineEdit>
#include <QPushButton>

void TarvelMain::connectMapButtons() {
    connect(c_.EarthMapCmd, &QPushButton::clicked, this, &TarvelMain::EarthMapCmd_Click);
    connect(c_.ClearSpotsCmd, &QPushButton::clicked, this, &TarvelMain::ClearSpotsCmd_Click);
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
