// Selecting a position by an IOTA reference typed into the main window's
// IOTA box: the group's entity, zones and name, and the centre of its box as
// the designated position.
#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "core/GreatCircle.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/IotaSelection.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "reference/DXCCdataModule.h"
#include "reference/DXIOTAModule.h"
#include "settings/TarvelConfig.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace TarvelModule {
namespace {

// Where a step of the selection that is dropped on failure is traced.
QString stepName(const char* what) { return QStringLiteral("TarvelModule.SelectIOTATag, ") + QLatin1String(what); }

QString textOf(const Platform::Recordset& rs, const char* field) {
    const QVariant v = rs.Field(QString::fromLatin1(field));
    if (v.isNull() || !v.isValid()) Common::Raise(Common::kInvalidUseOfNull);
    return v.toString();
}

// A field left Null leaves its box as it is; the other fields still show.
template <class Box>
void showField(Box* box, const Platform::Recordset& rs, const char* field) {
    Common::IgnoreOnly<Common::Error>(stepName("field ") + QLatin1String(field),
                                      [&] { box->setText(textOf(rs, field)); });
}

}  // namespace

void ResetIotaStatus() {
    TarvelMain* w = TarvelMain::Find();
    if (!w) return;
    QLineEdit* s = w->controls().IOTAStatus;
    s->setText(QStringLiteral("IOTA"));
    s->setToolTip(DXIOTAModule::GetIOTAToolTip());
    // The plain caption: its frame's text colour (black on a light palette).
    ControlColors::SetTextColor(s, s->parentWidget()->palette().color(QPalette::WindowText));
}

void SelectIOTATag(QString& reference) {
    TarvelMain* w = TarvelMain::Find();
    if (!w) return;
    TarvelMainControls& c = w->controls();
    bool located = false;  // once the default location is found, the rest ignores errors
    try {
        ResetLotW();
        c.Prefix->setText(QString());
        w->SetComboNoClick(c.DXCC, QString());
        w->SetComboNoClick(c.CountryCombo, QString());
        for (QLineEdit* box : {c.ShortPath, c.Longpath, c.Distance, c.LPDistance, c.Location, c.SelGrid, c.Map,
                               c.Search, c.Continent, c.CQ, c.ITU, c.TimeZone})
            box->clear();
        c.LocationFrame->setTitle(QStringLiteral("Location"));
        TarvelModule::SetDistanceKind(true);
        c.DXCCMapCmd->setEnabled(false);
        for (QPushButton* b : {c.SpotCmd, c.MapQuestCmd, c.GoogleCmd}) b->setEnabled(true);
        ResetIotaStatus();

        QString normalized;
        if (!DXIOTAModule::NormalizeIOTATag(reference, normalized)) return;
        if (normalized != reference) {
            reference = normalized;
            c.IOTA->setText(normalized);
        }
        if (!DXIOTAModule::FindIOTATag(normalized)) return;

        const QString id = DXIOTAModule::GetIOTAField(QStringLiteral("DXCCID")).trimmed();
        if (!id.isEmpty()) {
            c.DXCCID->setText(id);
            const auto& db = DXCCdataModule::GetState().database;
            if (!db) Common::Raise(Common::kObjectVariableNotSet);
            bool whole = false;
            const int code = id.toInt(&whole);
            if (!whole) Common::Raise(Common::kTypeMismatch);  // the box shows it; the selection ends
            auto entity = db->OpenDynaset(QStringLiteral("DXCC"));
            entity->FindFirst(QStringLiteral("CountryCode"), Platform::CompareOp::Equal, code);
            if (!entity->NoMatch()) {
                QString prime;
                // A field left Null in the entity's row leaves its box as it
                // is; the other fields and the position still show.
                Common::IgnoreOnly<Common::Error>(stepName("field DXCCPrefix"), [&] {
                    w->SetComboNoClick(c.DXCC, QString());
                    w->SetComboNoClick(c.DXCC, textOf(*entity, "DXCCPrefix"));
                });
                Common::IgnoreOnly<Common::Error>(stepName("field DXCCName"), [&] {
                    w->SetComboNoClick(c.CountryCombo, QString());
                    w->SetComboNoClick(c.CountryCombo, textOf(*entity, "DXCCName"));
                });
                showField(c.Map, *entity, "DXCCMap");
                showField(c.Search, *entity, "DXCCSearch");
                Common::IgnoreOnly<Common::Error>(stepName("field PrimeLocation"),
                                                  [&] { prime = textOf(*entity, "PrimeLocation"); });
                entity.reset();
                const QString map = MapFilename();
                if (!map.isEmpty() && QFile::exists(map)) c.DXCCMapCmd->setEnabled(true);
                auto location = db->OpenDynaset(QStringLiteral("Location"));
                location->FindFirst(QStringLiteral("Location"), Platform::CompareOp::Equal, prime);
                if (location->NoMatch()) {
                    MainWindow::GetHooks().updateProgressGrid();
                } else {
                    located = true;
                    showField(c.CQ, *location, "CQZone");
                    showField(c.ITU, *location, "ITUZone");
                    showField(c.Continent, *location, "Continent");
                    showField(c.TimeZone, *location, "TimeZone");
                    UpdateLocalTime(UTC::CurrentTime());        // reports its own failure
                    MainWindow::GetHooks().updateProgressGrid();  // likewise
                }
            }
        }
        const auto step = [located](const std::function<void()>& body) {
            if (located) Common::BestEffort(stepName("the group's own fields"), body);
            else body();
        };
        step([&] { c.Location->setText(DXIOTAModule::GetIOTAField(QStringLiteral("Name"))); });
        bool boxRead = false;
        step([&] { boxRead = DXIOTAModule::GetIOTAPosition(TarvelModule::CurrentPosition()); });
        step([&] {
            const QString status = DXIOTAModule::GetIOTAField(QStringLiteral("Status")).trimmed();
            if (!status.isEmpty()) c.IOTAStatus->setText(QStringLiteral("IOTA (") + status + u')');
        });
        step([&] {
            const QString notes = DXIOTAModule::GetIOTAField(QStringLiteral("Notes")).trimmed();
            if (notes.isEmpty()) return;
            ControlColors::SetTextColor(c.IOTAStatus, QColor(192, 0, 192));
            c.IOTAStatus->setToolTip(DXIOTAModule::GetIOTAToolTip() + QStringLiteral(": ") + notes);
        });
        // A box that cannot be read designates no new position: the one
        // designated before stays, its headings shown again; none stays none.
        if (boxRead || TarvelModule::CurrentLocationSelected()) {
            step([&] {
                TarvelModule::CurrentCoord() = TarvelModule::GetCoordinates(TarvelModule::CurrentPosition());
                TarvelModule::CurrentLocationSelected() = true;
            });
            step([] { UpdateSelectedPosition(); });
            step([] { TarvelModule::ComputeVector(); });
            step([] { TarvelModule::CurrentBearingSelected() = true; });
            step([] { TarvelConfig::GetHooks().paintEarthMap(); });
        }
        step([&] { c.Prefix->setFocus(); });
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.SelectIOTATag"));
    }
}

}  // namespace TarvelModule
