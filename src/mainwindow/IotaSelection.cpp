// Selecting a position by an IOTA reference typed into the main window's
// IOTA box: the group's entity, zones and name, and the centre of its box as
// the designated position.
#include "core/Common.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/IotaSelection.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/Neighbours.h"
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

void ignoringErrors(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
    }
}

QString textOf(const Platform::Recordset& rs, const char* field) {
    const QVariant v = rs.Field(QString::fromLatin1(field));
    if (v.isNull() || !v.isValid()) Common::Raise(Common::kInvalidUseOfNull);
    return v.toString();
}

}  // namespace

void ResetIotaStatus() {
    TarvelMain* w = TarvelMain::Instance();
    if (!w) return;
    QLineEdit* s = w->controls().IOTAStatus;
    s->setText(QStringLiteral("IOTA"));
    s->setToolTip(DXIOTAModule::GetIOTAToolTip());
    ControlColors::SetTextColor(s, Qt::black);
}

void SelectIOTATag(QString& reference) {
    TarvelMain* w = TarvelMain::Instance();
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
        Neighbours::SetDistanceKind(true);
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
                ignoringErrors([&] {
                    w->SetComboNoClick(c.DXCC, QString());
                    w->SetComboNoClick(c.DXCC, textOf(*entity, "DXCCPrefix"));
                });
                ignoringErrors([&] {
                    w->SetComboNoClick(c.CountryCombo, QString());
                    w->SetComboNoClick(c.CountryCombo, textOf(*entity, "DXCCName"));
                });
                ignoringErrors([&] { c.Map->setText(textOf(*entity, "DXCCMap")); });
                ignoringErrors([&] { c.Search->setText(textOf(*entity, "DXCCSearch")); });
                ignoringErrors([&] { prime = textOf(*entity, "PrimeLocation"); });
                entity.reset();
                const QString map = MapFilename();
                if (!map.isEmpty() && QFile::exists(map)) c.DXCCMapCmd->setEnabled(true);
                auto location = db->OpenDynaset(QStringLiteral("Location"));
                location->FindFirst(QStringLiteral("Location"), Platform::CompareOp::Equal, prime);
                if (location->NoMatch()) {
                    MainWindow::GetHooks().updateProgressGrid();
                } else {
                    located = true;
                    ignoringErrors([&] { c.CQ->setText(textOf(*location, "CQZone")); });
                    ignoringErrors([&] { c.ITU->setText(textOf(*location, "ITUZone")); });
                    ignoringErrors([&] { c.Continent->setText(textOf(*location, "Continent")); });
                    ignoringErrors([&] { c.TimeZone->setText(textOf(*location, "TimeZone")); });
                    ignoringErrors([&] { UpdateLocalTime(UTC::CurrentTime()); });
                    ignoringErrors([&] { MainWindow::GetHooks().updateProgressGrid(); });
                }
            }
        }
        const auto step = [located](const std::function<void()>& body) {
            if (located) ignoringErrors(body);
            else body();
        };
        step([&] { c.Location->setText(DXIOTAModule::GetIOTAField(QStringLiteral("Name"))); });
        step([&] { DXIOTAModule::GetIOTAPosition(Neighbours::CurrentPosition()); });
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
        step([&] {
            Neighbours::CurrentCoord() = Neighbours::GetCoordinates(Neighbours::CurrentPosition());
            Neighbours::SetCurrentLocationSelected(true);
        });
        step([] { UpdateSelectedPosition(); });
        step([] { Neighbours::ComputeVector(); });
        step([] { Neighbours::SetCurrentBearingSelected(true); });
        step([] { TarvelConfig::GetHooks().paintEarthMap(); });
        step([&] { c.Prefix->setFocus(); });
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.SelectIOTATag"));
    }
}

}  // namespace TarvelModule
