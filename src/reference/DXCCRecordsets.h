#pragma once
// One lookup cursor group over the DXCC database's derived tables, and the
// four groups of the run.
//
// Each cursor is a clone of the module's table recordset on index
// "PrimaryKey", so lookups through different groups never move one another's
// cursors. The groups live here for the whole run; InitializeDXCCRecordsets
// fills one and registers it, and a regeneration fills the same four again.
#include "platform/Recordset.h"

#include <memory>

struct DXCCRecordsets {
    std::shared_ptr<Platform::Recordset> PrefixRecordset;    // table Prefix, key Prefix
    std::shared_ptr<Platform::Recordset> EntityRecordset;    // table DXCC, key DXCCPrefix
    std::shared_ptr<Platform::Recordset> LocationRecordset;  // table Location, key Location
    bool IsOpen() const;
};

namespace TarvelModule {
DXCCRecordsets& LookupRecordsets();  // the main window's group
DXCCRecordsets& SpareRecordsets();
}  // namespace TarvelModule

namespace ADIF {
DXCCRecordsets& DDERecordsets();     // the DDE server's group
DXCCRecordsets& SpareDDERecordsets();
}  // namespace ADIF
