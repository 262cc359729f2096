/*
 * Holds one pending log record and, on request, splits it into fields and looks up the first CALL
 * among them. DoLog joins the steps: it reads the text that SaveLogRecord stored, ParseLogRecord
 * replaces the field list in the shared State, and LookupCallsign reads that list. DDERecordsets
 * must be open by then, or the lookup raises an error.
 */
#include "messaging/ADIF.h"

#include "core/Common.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Bus.h"
#include "platform/RepeatLimiter.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"

#include <QTimer>

namespace ADIF {

State& GetState() {
    static State s;
    return s;
}

void ResetForTests() { GetState() = State{}; }

void Initialize() {
    Common::GuardVoid(QStringLiteral("ADIF.Initialize"), [] {
        DXCCdataModule::InitializeDXCCRecordsets(DDERecordsets());
        DXCCdataModule::InitializeDXCCRecordsets(SpareDDERecordsets());
        if (TarvelMain* w = TarvelMain::Find()) {
            w->controls().DDELogTimer->setInterval(1);
            w->controls().DDELogTimer->stop();
        }
    });
}

// There is one slot and no queue: a second record saved before DoLog runs replaces the first.
void SaveLogRecord(const QString& record) {
    Common::GuardVoid(QStringLiteral("ADIF.SaveLogRecord"), [&] { GetState().PendingLogRecord = record; });
}

void DoLog() {
    const Platform::PeerInputScope peer;  // the record a peer sent
    Common::GuardVoid(QStringLiteral("ADIF.DoLog"), [] {
        // The result is ignored on purpose of the flow: ParseLogRecord stores its fields before it
        // checks for a failure, so a CALL read ahead of the broken part is still looked up.
        ParseLogRecord(GetState().PendingLogRecord);
        LookupCallsign();
    });
}

bool ParseLogRecord(const QString& record) {
    ParsedLogRecord parsed = ParseLogRecordText(record);
    GetState().LogFields = std::move(parsed.fields);
    if (parsed.result == LogParseResult::EndedWithEOR) return true;
    // The record is peer text: one line, cut short, as the bus logs peer text.
    // Repeated, it is counted: one line per kind of failure and minute.
    Platform::PeerInputLimiter().Log(LogParseFailureLine(parsed.result, QString()).chopped(2),
                                     LogParseFailureLine(parsed.result, Platform::Bus::Printable(record)), Common::ErrorLog);
    return false;
}

void LookupCallsign() {
    Common::GuardVoid(QStringLiteral("ADIF.LookupCallsign"), [] {
        for (const LogField& f : GetState().LogFields) {
            if (f.name.compare(u"CALL", Qt::CaseInsensitive) != 0) continue;
            const QString callsign = f.value;
            TarvelModule::SetCallsignBlue(callsign);
            if (!DDERecordsets().IsOpen()) Common::Raise(Common::kObjectVariableNotSet);
            if (TarvelModule::GetCallInfo(callsign, DDERecordsets(), true).isEmpty()) TarvelModule::ClearInfo();
            // Later CALL fields are not looked at. A record without one leaves the panel as it
            // was.
            return;
        }
    });
}

}  // namespace ADIF
