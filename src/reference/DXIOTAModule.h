#pragma once
// The optional IOTA reference database IOTA.mdb, open for the whole run:
// finding a group by its reference, reading its row and the centre of its
// box. The program ships no IOTA list; without the file every lookup finds
// nothing, silently; a file that is there but cannot be opened is reported
// once, at start-up.
//
// IOTA.mdb is an SQLite file with the tables Location (tag, DXCCID, Name,
// Status, Notes, lat1, lat2, lon1, lon2) and Settings (Version). Latitudes
// are stored north-positive and longitudes east-positive, in decimal degrees,
// as DXCC.mdb stores them.
#include "core/Position.h"
#include "platform/Seam.h"

#include <QString>

namespace DXIOTAModule {

// What the module shows of itself in later windows (filled by the wiring).
struct Links {
    // TarvelConfig.IOTADatabaseVersion caption and TarvelMain.IOTAStatus tooltip.
    Platform::Seam<void(const QString& version, const QString& toolTip)> showVersion{"DXIOTAModule.showVersion"};
};
Links& GetLinks();

void Initialize();
void Terminate();
void OpenIOTADatabase();
void CloseIOTADatabase();
bool IsOpen();
QString Pathname();
// At each clock tick (DXCCdataModule::WatchReferenceFiles): IOTA.mdb
// damaged, cut off or replaced by what is no database while the program
// runs is told once and closed (no group is found) until a sound file is
// put there, which is opened again, as one moved over it is.
void WatchTheFile();

// Moves to the group whose tag is the reference (upper-cased); false when the
// database is not open or holds no such group.
bool FindIOTATag(const QString& tag);
// A field of the group found last as text; "" when closed, Null or unreadable.
QString GetIOTAField(const QString& fieldName);
// The centre of the found group's box, and true. False when closed (the
// position then 0 degrees 0 minutes, Sign +1) and when a bound is Null or
// no number: that is logged with the group and the value, and the position
// is left as it was.
bool GetIOTAPosition(Position& position);
QString GetIOTAToolTip();
QString GetIOTAVersion();

// A typed reference in its normal form ("eu5", "EU 5", "EU-005" give
// "EU-005"); false for anything else (unknown continent, no number, a sign
// that makes it negative, four or more digits).
bool NormalizeIOTATag(const QString& typed, QString& normalized);
// The centre of a box from its bounds, as GetIOTAPosition computes it; a box
// that crosses 180 degrees is taken the short way round.
void BoxCentre(double lat1, double lat2, double lon1, double lon2, Position& position);

void ResetForTests();

}  // namespace DXIOTAModule
