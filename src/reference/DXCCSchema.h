#pragma once
// The tables of DXCC.mdb and LotW.mdb as this program creates them.
#include "platform/Recordset.h"

namespace DXCCdataModule {

constexpr int kPrefixFieldSize = 20;  // longest prefix or exact callsign stored

// Creates Master, DXCC, Location, Prefix and Settings (with rows "version"
// and "modified") in an empty database.
void CreateDXCCSchema(Platform::Database& db, const QString& version);
// Creates Callsigns (key Callsign) and Settings (Name, Value) of LotW.mdb.
void CreateLotWSchema(Platform::Database& db);

}  // namespace DXCCdataModule
