#include "worldmap/WorldMapLinks.h"

#include "mainwindow/TarvelMain.h"

#include <QLineEdit>
#include <QTimer>

namespace WorldMap {
namespace {

QLineEdit* mainBox(const QString& control) {
    TarvelMain* w = TarvelMain::Instance();
    if (!w) return nullptr;
    return w->findChild<QLineEdit*>(control);
}

QTimer* mainTimer(QTimer* TarvelMainControls::*member) {
    TarvelMain* w = TarvelMain::Instance();
    return w ? w->controls().*member : nullptr;
}

Links defaults() {
    Links l;
    l.mainText = [](const QString& control) {
        QLineEdit* box = mainBox(control);
        return box ? box->text() : QString();
    };
    l.setMainText = [](const QString& control, const QString& text) {
        if (QLineEdit* box = mainBox(control)) box->setText(text);
    };
    l.mainMinimized = [] {
        TarvelMain* w = TarvelMain::Instance();
        return w && w->isMinimized();
    };
    l.mainWindow = []() -> QWidget* { return TarvelMain::Instance(); };
    l.startSpotDisplayTimer = [] {
        if (QTimer* t = mainTimer(&TarvelMainControls::SpotDisplayTimer); t && !t->isActive()) t->start();
    };
    l.stopSpotDisplayTimer = [] {
        if (QTimer* t = mainTimer(&TarvelMainControls::SpotDisplayTimer)) t->stop();
    };
    l.startDXAtlasTimer = [] {
        QTimer* t = mainTimer(&TarvelMainControls::DXAtlasTimer);
        if (!t) return;
        t->setInterval(1000);
        if (!t->isActive()) t->start();
    };
    return l;
}

Links& storage() {
    static Links links = defaults();
    return links;
}

}  // namespace

Links& GetLinks() { return storage(); }
void ResetLinks() { storage() = defaults(); }

QString MainText(const QString& control) {
    auto& f = storage().mainText;
    return f ? f(control) : QString();
}
void SetMainText(const QString& control, const QString& text) {
    if (auto& f = storage().setMainText) f(control, text);
}
bool MainMinimized() {
    auto& f = storage().mainMinimized;
    return f && f();
}
QWidget* MainWindowWidget() {
    auto& f = storage().mainWindow;
    return f ? f() : nullptr;
}
void StartSpotDisplayTimer() {
    if (auto& f = storage().startSpotDisplayTimer) f();
}
void StopSpotDisplayTimer() {
    if (auto& f = storage().stopSpotDisplayTimer) f();
}
void StartDXAtlasTimer() {
    if (auto& f = storage().startDXAtlasTimer) f();
}
int PlotQueuedCount() {
    auto& f = storage().plotQueuedCount;
    return f ? f() : 0;
}
bool LogOpen() {
    auto& f = storage().logOpen;
    return f && f();
}
bool LoggedQSOsLoaded() {
    auto& f = storage().loggedQSOsLoaded;
    return f && f();
}

}  // namespace WorldMap
