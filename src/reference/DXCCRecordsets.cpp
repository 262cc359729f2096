/*
 * Hands out four cursor groups held in one function-local static, built on first use, whose
 * pointers stay null until a group is filled.
 */
#include "reference/DXCCRecordsets.h"

// The pointers are tested first, so an unfilled group counts as closed and is not dereferenced.
bool DXCCRecordsets::IsOpen() const {
    return PrefixRecordset && EntityRecordset && LocationRecordset && PrefixRecordset->IsOpen() &&
           EntityRecordset->IsOpen() && LocationRecordset->IsOpen();
}

namespace {
struct Groups {
    DXCCRecordsets lookup, spare, dde, spareDde;
};
Groups& groups() {
    static Groups g;
    return g;
}
}  // namespace

namespace TarvelModule {
DXCCRecordsets& LookupRecordsets() { return groups().lookup; }
DXCCRecordsets& SpareRecordsets() { return groups().spare; }
}  // namespace TarvelModule

namespace ADIF {
DXCCRecordsets& DDERecordsets() { return groups().dde; }
DXCCRecordsets& SpareDDERecordsets() { return groups().spareDde; }
}  // namespace ADIF
