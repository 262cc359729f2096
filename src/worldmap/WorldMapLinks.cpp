/*
 * Looks up the main window afresh on each timer or minimized query, so without one the timers stay
 * untouched and the window counts as not minimized. Stopping the spot timer and starting the DX
 * Atlas one bypass the test seams and reach the real window even in tests.
 */
#include "worldmap/WorldMapLinks.h"

#include "mainwindow/TarvelMain.h"
#include "platform/LoadTime.h"

#include <QTimer>

namespace WorldMap {
namespace {

Links& storage() {
    return Platform::MadeAtLoad<Links>::Get();
}

QTimer* mainTimer(QTimer* TarvelMainControls::*member) {
    TarvelMain* w = TarvelMain::Find();
    return w ? w->controls().*member : nullptr;
}

}  // namespace

Links& GetLinks() { return storage(); }
void ResetLinks() {
    storage() = Links{};
    TestSeams() = ForTests{};
}

QWidget* MainWindow() {
    return TestSeams().mainWindow.Call([]() -> QWidget* { return TarvelMain::Find(); });
}

bool MainMinimized() {
    return TestSeams().mainMinimized.Call([] {
        TarvelMain* w = TarvelMain::Find();
        return w && w->isMinimized();
    });
}

void StartSpotDisplayTimer() {
    TestSeams().startSpotDisplayTimer.Call([] {
        // Starting a running QTimer begins its interval anew, so frequent calls would keep putting
        // off the tick.
        if (QTimer* t = mainTimer(&TarvelMainControls::SpotDisplayTimer); t && !t->isActive()) t->start();
    });
}

QString MainText(MainBoxes::Id box) { return TestSeams().mainText.Call(TarvelMain::ShownText, box); }

void SetMainText(MainBoxes::Id box, const QString& text) {
    TestSeams().setMainText.Call(TarvelMain::SetShownText, box, text);
}

void StopSpotDisplayTimer() {
    if (QTimer* t = mainTimer(&TarvelMainControls::SpotDisplayTimer)) t->stop();
}

void StartDXAtlasTimer() {
    QTimer* t = mainTimer(&TarvelMainControls::DXAtlasTimer);
    if (!t) return;
    t->setInterval(1000);
    if (!t->isActive()) t->start();
}

}  // namespace WorldMap
