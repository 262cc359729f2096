#include "worldmap/ProgressPlot.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "platform/Recordset.h"
#include "platform/Vb.h"
#include "reference/DXCCRecordsets.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/EntityLocation.h"
#include "worldmap/EventPump.h"
#include "worldmap/GrayLine.h"
#include "worldmap/OuterMap.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/SpotTable.h"
#include "worldmap/StatusString.h"

#include <QCheckBox>
#include <QRadioButton>
#include <vector>

namespace TarvelModule {
namespace {

using namespace ProgressTableDefinitions;

constexpr quint32 kBlack = 0;
constexpr quint32 kBlue = 16711680;
constexpr int32_t kNearEnough = 500;

std::vector<ProgressLocation>& locations() {
    static std::vector<ProgressLocation> l(1);
    return l;
}

bool on(QCheckBox* box) { return box && box->checkState() != Qt::Unchecked; }

bool plotKindIsEntities() { return DXEarth::Exists() && DXEarth::Instance()->PlotKind[2]->isChecked(); }

// The row's "Valid" field; Null or unreadable counts as not valid.
bool validRow(const Platform::Recordset& rs) {
    try {
        const QString text = rs.Text(ProgressFieldName(2));
        return !text.isEmpty() && Platform::Vb::CBool(text);
    } catch (...) {
        return false;
    }
}

}  // namespace

void ResizeProgressLocations(int count) { locations().assign(size_t(std::max(count, 0)) + 1, ProgressLocation{}); }
int ProgressLocationCount() { return int(locations().size()) - 1; }
const ProgressLocation& ProgressLocationAt(int n) { return locations().at(size_t(n)); }

bool ProgressColumnFiltered(int column) {
    if (!TarvelConfig::Exists()) return false;
    TarvelConfig* c = TarvelConfig::Instance();
    if (column >= kFirstBandColumn && column <= kLastBandColumn) return on(c->SpotCheck[size_t(column - 2)]);
    switch (column) {
    case 14: return on(c->ModeCheck[1]);
    case 15: return on(c->ModeCheck[4]);
    case 16: return on(c->ModeCheck[5]);
    case 17: return on(c->ModeCheck[6]) || on(c->ModeCheck[29]) || on(c->ModeCheck[30]);
    default: return false;
    }
}

bool ProgressLetterPasses(const QString& letter) {
    DXEarth* map = DXEarth::Instance();
    const QString upper = letter.toUpper();
    int box = 2;  // worked, not confirmed ("C" included)
    if (upper.isEmpty()) box = 1;
    else if (upper == QLatin1String("V")) box = 4;
    else if (upper == QLatin1String("F")) box = 3;
    return map->ProgressFilter[size_t(box)]->isChecked();
}

void DisplayProgress(DXCCRecordsets& group) {
    Common::DebugLog(QStringLiteral("TarvelModule.DisplayProgress"));
    if (!LogOpen() || !ProgressLog().ProgressRecordset) return;
    int state = 1;
    int column = 0;
    std::unique_ptr<Platform::Recordset> clone;
    try {
        clone = ProgressLog().ProgressRecordset->Clone();
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.DisplayProgress, state = ") + QString::number(state));
        Common::ErrorLog(QStringLiteral("I ") + QString::number(column));
        return;
    }
    Common::DebugLog(QStringLiteral("TarvelModule.DisplayProgress, theRecordset created"));
    int count = 0;
    try {
        state = 2;
        const DXAtlasModule::Batch batch;
        clone->MoveFirst();
        count = clone->RecordCount();
        int n = 1;
        state = 3;
        while (!clone->Eof() && n <= count) {
            if (n > ProgressLocationCount()) Common::Raise(Common::kSubscriptOutOfRange);  // rows added since the open
            locations()[size_t(n)].Visible = false;
            state = 4;
            bool qualifies = false;
            if (validRow(*clone)) {
                for (column = kFirstBandColumn; column <= kLastModeColumn && !qualifies; ++column)
                    qualifies = ProgressColumnFiltered(column) &&
                                ProgressLetterPasses(clone->Text(ProgressFieldName(column)));
            }
            state = 5;
            if (qualifies) PlotPrefixProgress(clone->Text(ProgressFieldName(1)), n, group);
            clone->MoveNext();
            ++n;
            state = 6;
            PumpEventsSometimes();
            if (!plotKindIsEntities()) break;
        }
        clone->Close();
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.DisplayProgress, state = ") +
                                       QString::number(state) + QStringLiteral(", I = ") + QString::number(column));
        Common::ErrorLog(QStringLiteral("RecordSet length ") + QString::number(count));
        Common::ErrorLog(QStringLiteral("I ") + QString::number(column));
        // The failure is reported above; a clone that will not close is freed anyway.
        Common::IgnoreErrors(QStringLiteral("TarvelModule.DisplayProgress, closing the clone"),
                             [&] { clone->Close(); });
    }
}

void PlotPrefixProgress(const QString& prefix, int n, DXCCRecordsets& group) {
    QString name;
    if (!SeekEntity(group, prefix, name)) return;
    Position position;
    if (!EntityPrimeLocation(group, position)) return;
    const MapCoord point = GetCoordinates(position);
    ProgressLocation& entry = locations().at(size_t(n));
    entry = {point, prefix, name, true};
    SetProgress(point, Paint().DXColor);
    PumpEventsSometimes();
    DXAtlasModule::Module().SetSpot(point, prefix, prefix + QLatin1Char(' ') + name);
}

void PlotProgress(DXCCRecordsets& group) {
    Common::GuardVoid(QStringLiteral("TarvelModule.PlotProgress"), [&] {
        PaintWith([&] {
            ShowTerminator();
            if (Geodesy().CurrentBearingSelected) ShowPath();
            UpdateLoggedEntityiameter();
            DisplayProgress(group);
            ShowSun();
            PaintState& s = Paint();
            s.target = WorldMap::LayerId::Markers;
            SetSpot(Geodesy().QTHCoord, kBlack);
            if (Geodesy().CurrentLocationSelected) SetSpot(Geodesy().CurrentCoord, kBlue);
        });
    });
}

ProgressLocation GetClosestProgressLocation(const MapCoord& point) {
    return Common::Guard(QStringLiteral("TarvelModule.GetClosestProgressLocation"), [&] {
        const int count = ProgressLog().ProgressRecordset ? ProgressLog().ProgressRecordset->RecordCount() : 0;
        int32_t best = 43200;
        int kept = 0;
        for (int n = 1; n <= count; ++n) {
            const ProgressLocation& entry = locations().at(size_t(n));  // beyond the table: reported, nothing found
            if (!entry.Visible) continue;
            const int32_t d = Distance(point, entry.Coord);
            if (d < best) {
                best = d;
                kept = n;
            }
        }
        if (kept == 0 || best > kNearEnough) return ProgressLocation{};
        return locations()[size_t(kept)];
    });
}

QString ProgressTip(const MapCoord& point) {
    const ProgressLocation p = GetClosestProgressLocation(point);
    return p.Visible ? p.Prefix + QStringLiteral("   ") + p.DXCCName : QString();
}

}  // namespace TarvelModule
