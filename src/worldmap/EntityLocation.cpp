/*
 * Finds an entity by prefix and converts the stored decimal coordinates of its prime location to
 * sign, degrees and minutes. SeekEntity has to succeed first, because EntityPrimeLocation takes
 * the location key from the entity recordset's current record. Both return false when a recordset
 * they need is absent or nothing matches.
 */
#include "worldmap/EntityLocation.h"

#include "core/Common.h"
#include "reference/DXCCRecordsets.h"

#include <cmath>

namespace TarvelModule {
namespace {

double degreesOr0(const Platform::Recordset& rs, const QString& field) {
    // an unreadable position places the entity at 0
    return Common::IgnoreOnly<Platform::DbError>(QStringLiteral("TarvelModule.EntityPrimeLocation, field ") + field, [&] {
        bool ok = false;
        const double v = rs.Field(field).toDouble(&ok);
        // Text that is no number, or an infinite or NaN value, also becomes 0.
        return ok && std::isfinite(v) ? v : 0.0;
    }, 0.0);
}

}  // namespace

// The sign is kept apart so that it survives when the degrees are 0: -0.5 gives Degrees 0, Minutes
// 30, Sign -1.
Angle AngleOfDegrees(double value) {
    Angle a;
    const double m = std::fabs(value);
    a.Degrees = int16_t(std::trunc(m));
    a.Minutes = int16_t(std::nearbyint((m - a.Degrees) * 60));  // the FPU rounds half to even
    a.Sign = int16_t(value > 0 ? 1 : value < 0 ? -1 : 0);
    return a;
}

bool SeekEntity(DXCCRecordsets& group, const QString& prefix, QString& name) {
    if (!group.EntityRecordset) return false;
    group.EntityRecordset->Seek(Platform::SeekOp::Equal, prefix);
    // On failure the caller's name stays unchanged.
    if (group.EntityRecordset->NoMatch()) return false;
    name = group.EntityRecordset->Text(QStringLiteral("DXCCName"));
    return true;
}

bool EntityPrimeLocation(DXCCRecordsets& group, Position& position) {
    if (!group.EntityRecordset || !group.LocationRecordset) return false;
    const QString location = group.EntityRecordset->Text(QStringLiteral("PrimeLocation"));
    group.LocationRecordset->Seek(Platform::SeekOp::Equal, location);
    if (group.LocationRecordset->NoMatch()) return false;
    // The table stores north positive; a position has north negative.
    position.Latitude = AngleOfDegrees(-degreesOr0(*group.LocationRecordset, QStringLiteral("Latitude")));
    // Longitude keeps its stored sign, unlike latitude.
    position.Longitude = AngleOfDegrees(degreesOr0(*group.LocationRecordset, QStringLiteral("Longitude")));
    return true;
}

}  // namespace TarvelModule
