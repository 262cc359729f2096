#include "reference/DXIOTAModule.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/CommonText.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "reference/DXCCdataModule.h"

#include <QFileInfo>
#include <cmath>
#include <memory>

namespace DXIOTAModule {
namespace {

const QString kApp = QStringLiteral("Tarvel");

struct State {
    QString pathname;
    std::shared_ptr<Platform::Database> database;
    // The group found last (after the open, the table's last row). Each
    // lookup reads its one row from the file: the table may hold far more
    // groups than are worth copying into memory.
    Platform::DirectRow location;
    QString version;
    QString toolTip;
    bool open = false;
};
State& state() {
    static State s;
    return s;
}

// Whole degrees and minutes of a magnitude; minutes rounded half to even, and
// 60 is kept rather than carried.
Angle angleOfMagnitude(float magnitude, int16_t sign) {
    const auto degrees = int16_t(std::trunc(magnitude));
    return TarvelModule::MinutesAngle(degrees, int16_t(std::nearbyint((magnitude - float(degrees)) * 60.0f)), sign);
}

int signOf(float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

float number(const QVariant& v) {
    if (v.isNull() || !v.isValid()) Common::Raise(Common::kInvalidUseOfNull);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) Common::Raise(Common::kTypeMismatch);
    return float(d);
}

void setLatitude(Angle& a, float lat1, float lat2) {
    const float m = (lat1 + lat2) / 2;
    a = angleOfMagnitude(std::fabs(m), int16_t(m > 0 ? -1 : 1));  // stored north-positive; the Angle is north-negative
}

void setLongitude(Angle& angle, float a, float b) {
    float centre;
    if (signOf(a) == signOf(b) || std::fabs(a) < 90) {
        centre = (a + b) / 2;
    } else if (a >= 0) {
        const float g = (b + 360 - a) / 2;
        centre = a + g >= 180 ? b - g : a + g;
    } else {
        const float g = (a + 360 - b) / 2;
        centre = b + g >= 180 ? a - g : b + g;
    }
    angle = angleOfMagnitude(std::fabs(centre), int16_t(centre >= 0 ? 1 : -1));
}

}  // namespace

Links& GetLinks() {
    return Platform::MadeAtLoad<Links>::Get();
}

void ResetForTests() {
    CloseIOTADatabase();
    state() = State{};
}

void Initialize() {
    Common::GuardVoid(QStringLiteral("DXIOTAModule.Initialize"), [] {
        state().open = false;
        state().pathname = Platform::DatabasesFolder() + QStringLiteral("/IOTA.mdb");
        OpenIOTADatabase();
    });
}

void Terminate() { CloseIOTADatabase(); }
bool IsOpen() { return state().open; }
QString Pathname() { return state().pathname; }
QString GetIOTAToolTip() { return state().toolTip; }
QString GetIOTAVersion() { return state().version; }

void OpenIOTADatabase() {
    State& s = state();
    s.open = false;
    // Without the database the operator is told, at each start, that
    // IOTA lookup does not work and where the database is found; one that is
    // there and cannot be opened is told with its one reason. Neither goes
    // to the error log: the box says it all.
    const auto tell = [](const QString& what) {
        Platform::MessageSink::Show(what + QStringLiteral("; IOTA lookup is not functional; you can obtain the most "
                                                          "recent version of the IOTA database from ") +
                                        DXCCdataModule::DatabaseHelpAddress(),
                                    kApp);
    };
    if (!QFileInfo::exists(s.pathname)) {
        tell(QStringLiteral("the IOTA database is not present in ") + s.pathname);
        return;
    }
    try {
        s.database = Platform::Database::Open(s.pathname, Platform::Database::Mode::ReadOnly);
    } catch (...) {
        s.database.reset();
        tell(QStringLiteral("the IOTA database ") + s.pathname + QStringLiteral(" cannot be opened (") +
             Platform::ReadError().Text() + u')');
        return;
    }
    const bool located = Common::Guard(QStringLiteral("DXIOTAModule.OpenIOTADatabase"), [&s] {
        s.location = s.database->ReadLastRow(QStringLiteral("Location"));
        if (!s.location.found) Common::Raise(Platform::kDbNoCurrentRecord);  // an empty table
        s.open = true;
        return true;
    }, false);
    if (!located) return;
    Common::GuardVoid(QStringLiteral("DXIOTAModule.OpenIOTADatabase"), [&s] {
        const QVariant v = s.database->ReadLastRow(QStringLiteral("Settings")).Field(QStringLiteral("Version"));
        if (v.isNull()) Common::Raise(Common::kInvalidUseOfNull);
        s.version = v.toString();
        s.toolTip = QStringLiteral("IOTA database version ") + s.version;
        GetLinks().showVersion(s.version, s.toolTip);
    });
}

void CloseIOTADatabase() {
    State& s = state();
    if (!s.open) {
        s.location = {};
        if (s.database) s.database->Close();
        s.database.reset();
        return;
    }
    Common::GuardVoid(QStringLiteral("DXIOTAModule.CloseIOTADatabase"), [&s] {
        s.location = {};
        if (s.database) s.database->Close();
        s.database.reset();
        s.open = false;
    });
}

bool FindIOTATag(const QString& tag) {
    State& s = state();
    if (!s.open) return false;
    return Common::Guard(QStringLiteral("DXIOTAModule.FindIOTATag"), [&] {
        // Without a match the group found before stays, as a find leaves its cursor.
        Platform::DirectRow found = s.database->ReadRow(QStringLiteral("Location"), QStringLiteral("tag"),
                                                        tag.toUpper(), Platform::Database::TextMatch::IgnoreCase);
        if (!found.found) return false;
        s.location = std::move(found);
        return true;
    }, false);
}

QString GetIOTAField(const QString& fieldName) {
    State& s = state();
    if (!s.open) return QString();
    // an unreadable field shows as empty
    return Common::IgnoreOnly<Platform::DbError>(QStringLiteral("DXIOTAModule.GetIOTAField, field ") + fieldName,
                                                 [&] { return s.location.Text(fieldName); });
}

void GetIOTAPosition(Position& position) {
    State& s = state();
    if (!s.open) {
        position.Latitude.Degrees = position.Latitude.Minutes = 0;
        position.Longitude.Degrees = position.Longitude.Minutes = 0;
        position.Latitude.Sign = position.Longitude.Sign = 1;
        return;
    }
    Common::GuardVoid(QStringLiteral("DXIOTAModule.GetIOTAPosition"), [&] {
        const float lat1 = number(s.location.Field(QStringLiteral("lat1")));
        const float lat2 = number(s.location.Field(QStringLiteral("lat2")));
        setLatitude(position.Latitude, lat1, lat2);
        const float lon1 = number(s.location.Field(QStringLiteral("lon1")));
        const float lon2 = number(s.location.Field(QStringLiteral("lon2")));
        setLongitude(position.Longitude, lon1, lon2);
    });
}

void BoxCentre(double lat1, double lat2, double lon1, double lon2, Position& position) {
    setLatitude(position.Latitude, float(lat1), float(lat2));
    setLongitude(position.Longitude, float(lon1), float(lon2));
}

bool NormalizeIOTATag(const QString& typed, QString& normalized) {
    if (typed.size() <= 2) return false;
    const QString continent = typed.left(2).toUpper();
    static const QStringList continents = {"NA", "SA", "EU", "AF", "OC", "AS", "AN"};
    if (!continents.contains(continent)) return false;
    QString digits;
    if (typed.at(2) == u'-') {
        if (typed.size() <= 3) return false;
        digits = typed.mid(3);
    } else {
        digits = typed.mid(2);
    }
    if (!Common::IsInteger(digits) || digits.size() >= 4) return false;
    const int n = digits.trimmed().toInt();
    if (n < 0) return false;  // "EU--5" would give "EU--005", a reference no group has
    normalized = continent + u'-' + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    return true;
}

}  // namespace DXIOTAModule
