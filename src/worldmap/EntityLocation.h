#pragma once
// An entity of the DXCC reference database and its main location, as the
// logged-QSO grid and the entity-progress plot place their disks.
#include "core/Position.h"

#include <QString>

struct DXCCRecordsets;

namespace TarvelModule {

// Decimal degrees to an angle: whole degrees, minutes rounded half to even
// (60 can occur), Sign the sign of the value (0 for zero).
Angle AngleOfDegrees(double value);

// Seeks the entity by its DXCC prefix in the group; false when there is none.
// On success the entity recordset stands on its row and name is "DXCCName".
bool SeekEntity(DXCCRecordsets& group, const QString& prefix, QString& name);
// The main location of the entity the group's entity recordset stands on;
// false when the entity names no location that exists. An unreadable
// latitude or longitude counts as 0.
bool EntityPrimeLocation(DXCCRecordsets& group, Position& position);

}  // namespace TarvelModule
