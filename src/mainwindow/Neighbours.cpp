#include "mainwindow/Neighbours.h"

#include "core/Angles.h"
#include "core/GeodesyState.h"
#include "platform/SettingsStore.h"

#include <QComboBox>
#include <QWidget>

namespace Neighbours {
Position& CurrentPosition() { return TarvelModule::CurrentPosition(); }
MapCoord& CurrentCoord() { return TarvelModule::CurrentCoord(); }
void SetCurrentLocationSelected(bool selected) { TarvelModule::CurrentLocationSelected() = selected; }
void SetCurrentBearingSelected(bool selected) { TarvelModule::CurrentBearingSelected() = selected; }
bool CurrentLocationSelected() { return TarvelModule::CurrentLocationSelected(); }
bool CurrentBearingSelected() { return TarvelModule::CurrentBearingSelected(); }
Position QTHPosition() { return TarvelModule::QTHPosition(); }
bool QTHSpecified() { return true; }
QString QTHGrid() { return {}; }

QString LatitudeString(const Position& p) { return TarvelModule::LatitudeString(p); }
QString LongitudeString(const Position& p) { return TarvelModule::LongitudeString(p); }
MapCoord GetCoordinates(const Position& p) { return TarvelModule::GetCoordinates(p); }
QString GridSquare(const Position&) { return {}; }
void GridLocation(const QString&, Position&) {}
void ComputeVector() {}
void SetDistanceKind(bool) {}
void NoSelectedPosition() {}

void ComputeSolarPosition(double) {}
bool SolarTimeValid() { return TarvelModule::Geodesy().SolarTimeValid; }
double SolarTime() { return TarvelModule::Geodesy().SolarTime; }
void SetMagneticPolePosition() {}

void LocaleInitialize() {}
int ReasonableLeft(int twips) { return twips; }
int ReasonableTop(int twips) { return twips; }
void SaveWindowPosition(QWidget*) {}
bool InitializeTooltips() {
    return Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("General"),
                                        QStringLiteral("ShowToolTips"), QStringLiteral("True"))
               .compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

bool SetCombo(QComboBox* list, const QString& item) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).compare(item, Qt::CaseInsensitive) == 0) {
            if (list->currentIndex() == i) Q_EMIT list->currentIndexChanged(i);
            else list->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void MakeTopMost(QWidget* window) {
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
}
void InvokeHelp(const QString&) {}

}  // namespace Neighbours
