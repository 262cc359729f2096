#pragma once
// Callsign resolution: a callsign or fragment to its DXCC entity.
//
// GetCallInfo applies the entity overrides, then the callsign rules, and ends
// in GetPrefix, the longest-prefix search of table Prefix. The result is the
// entity's DXCCPrefix or "". With display on the main window shows the result
// through Reference::Hooks. The resolution keeps no state of its own; it only
// moves the cursors of the caller's group.
#include "core/CallsignText.h"

#include <QString>

struct DXCCRecordsets;

namespace TarvelModule {

QString GetCallInfo(const QString& callsign, DXCCRecordsets& group, bool display);
QString GetPrefix(const QString& text, DXCCRecordsets& group, bool display);
bool SelectDXCCPrefix(const QString& callsign, const QString& dxccPrefix, DXCCRecordsets& group, bool display,
                      bool checkBypass, bool skipLookup);
void DisplayDXCCPrefix(const QString& dxccPrefix, DXCCRecordsets& group);


// Suffixes after "/" that say how a station operates, not where it is
// (portable, mobile, QRP, lighthouse, beacon, ...): the call resolves as if
// the suffix were not there.
bool IsOperatingSuffix(const QString& suffix);

}  // namespace TarvelModule
