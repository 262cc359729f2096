#pragma once
// Intake of the log records that peers send with "log": the record is kept
// inside the command and handled 1 ms later in the main window's DDELogTimer
// tick, where its first CALL field is looked up as if the operator had typed
// it. Also creates the command server's own two cursor groups.
#include "messaging/LogRecordParser.h"
#include "reference/DXCCRecordsets.h"

#include <QString>
#include <vector>

namespace ADIF {

struct State {
    QString PendingLogRecord;
    std::vector<LogField> LogFields;  // the last parse
};
State& GetState();
void ResetForTests();

void Initialize();
void SaveLogRecord(const QString& record);
void DoLog();
bool ParseLogRecord(const QString& record);
void LookupCallsign();

}  // namespace ADIF
