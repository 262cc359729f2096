#include "reference/DXIOTAModule.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/CommonText.h"
#include "platform/Bus.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceFileWatch.h"

#include <QFileInfo>
#include <cmath>
#include <memory>
#include <optional>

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
    Reference::ReferenceFileWatch watch;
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

// A bound as single precision; nullopt for Null, text or a value past it.
std::optional<float> number(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(float(d))) return std::nullopt;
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
    s.watch.mark = Platform::Database::ContentMark(s.pathname);
    try {
        s.database = Platform::Database::Open(s.pathname, Platform::Database::Mode::ReadOnly);
    } catch (...) {
        s.database.reset();
        tell(QStringLiteral("the IOTA database ") + s.pathname + u' ' + DXCCdataModule::UnusableDatabaseProblem(QStringLiteral("cannot be opened")));
        return;
    }
    // A copy cut off (0 bytes), a file without its groups or with damaged
    // pages is as good as none, and said so in the same box.
    QString problem;
    const bool located = Common::Guard(QStringLiteral("DXIOTAModule.OpenIOTADatabase"), [&s, &problem] {
        problem = DXCCdataModule::ReferenceDatabaseProblem(s.pathname, *s.database, {QStringLiteral("Location")});
        if (!problem.isEmpty()) return false;
        s.location = s.database->ReadLastRow(QStringLiteral("Location"));
        if (!s.location.found) {
            problem = QStringLiteral("has no groups in its table Location");
            return false;
        }
        s.open = true;
        return true;
    }, false);
    if (!problem.isEmpty()) {
        CloseIOTADatabase();
        tell(QStringLiteral("the IOTA database ") + s.pathname + u' ' + problem);
        return;
    }
    if (!located) return;
    Common::GuardVoid(QStringLiteral("DXIOTAModule.OpenIOTADatabase"), [&s] {
        // Lookups work without the version; the log says why it is not shown.
        const auto noVersion = [&s](const QString& why) {
            Common::ErrorLog(QStringLiteral("DXIOTAModule.OpenIOTADatabase: the IOTA database ") + s.pathname + u' ' +
                             why + QStringLiteral("; its version is not shown"));
        };
        if (!s.database->TableExists(QStringLiteral("Settings"))) return noVersion(QStringLiteral("has no table Settings"));
        const Platform::DirectRow last = s.database->ReadLastRow(QStringLiteral("Settings"));
        if (!last.found) return noVersion(QStringLiteral("has no rows in its table Settings"));
        const QVariant v = last.Field(QStringLiteral("Version"));
        if (v.isNull()) return noVersion(QStringLiteral("has no Version in its table Settings"));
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

void WatchTheFile() {
    State& s = state();
    Reference::FollowReferenceFile(
        s.watch, {.location = QStringLiteral("DXIOTAModule.WatchTheFile"),
                  .what = QStringLiteral("IOTA"),
                  .path = s.pathname,
                  .tables = {QStringLiteral("Location")},
                  .without = QStringLiteral("IOTA lookup is not functional"),
                  .isOpen = [&s] { return s.open; },
                  .close = CloseIOTADatabase,
                  .open = OpenIOTADatabase,
                  // Each lookup reads the file: a sound file rewritten in place
                  // is read as it is; one moved there, or back after damage, is
                  // opened anew.
                  .readsChangeInPlace = [&s] { return s.open && s.database && !s.database->FileReplaced(); }});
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

bool GetIOTAPosition(Position& position) {
    State& s = state();
    if (!s.open) {
        position.Latitude.Degrees = position.Latitude.Minutes = 0;
        position.Longitude.Degrees = position.Longitude.Minutes = 0;
        position.Latitude.Sign = position.Longitude.Sign = 1;
        return false;
    }
    return Common::Guard(QStringLiteral("DXIOTAModule.GetIOTAPosition"), [&] {
        // All four bounds before any is used: half a position is none.
        float bounds[4] = {};
        const char* const names[] = {"lat1", "lat2", "lon1", "lon2"};
        // A latitude beyond +-90 or a longitude beyond +-180 is no place.
        const float limits[] = {90, 90, 180, 180};
        for (int i = 0; i < 4; ++i) {
            const QVariant v = s.location.Field(QLatin1String(names[i]));
            const std::optional<float> n = number(v);
            if (n && std::fabs(*n) <= limits[i]) {
                bounds[i] = *n;
                continue;
            }
            const QString why = v.isNull() ? QStringLiteral(" is empty")
                                : n        ? QStringLiteral(" %1 is beyond %2").arg(double(*n)).arg(double(limits[i]))
                                           : QStringLiteral(" \"") + Platform::Bus::Printable(v.toString(), 40) +
                                          QStringLiteral("\" is not a number");
            Common::ErrorLog(QStringLiteral("DXIOTAModule.GetIOTAPosition: group ") +
                             s.location.Text(QStringLiteral("tag")) + QStringLiteral(" of the IOTA database ") +
                             s.pathname + QStringLiteral(": its ") + QLatin1String(names[i]) + why +
                             QStringLiteral("; the designated position is kept"));
            return false;
        }
        setLatitude(position.Latitude, bounds[0], bounds[1]);
        setLongitude(position.Longitude, bounds[2], bounds[3]);
        return true;
    }, false);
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
