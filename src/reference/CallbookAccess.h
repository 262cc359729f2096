#pragma once
// Online callbook lookup through the suite's callbook program: the request
// goes out over the bus, the answer (a run of "<tag>value" fields) comes
// back in the callbook program's "CallbookResult" item, and is turned into a
// CallbookRecord, tidied and, for United States and Canadian stations,
// completed with the state or province code and the zones it implies.
//
// Only an answer given after the request counts: the box is emptied before
// it, and the item's value asked for after it counts only when it differs
// from what the item held just before it (else it is an earlier answer).
//
// One lookup waits at a time: its wait is a nested event loop, ended by the
// answer, by the 30 s countdown of the bus client or by the start of the
// shutdown, never a busy spin.
#include "platform/Seam.h"

#include <QString>
#include <cstdint>

namespace CallbookAccess {

struct CallbookRecord {
    QString Callsign, FirstName, QTH, City, County, State, Province, Address, Country, Grid, QSLManager;
    float TimeZone = -1;  // hours, positive west of Greenwich; -1 unknown
    int16_t CQZone = -1;
    int16_t ITUZone = -1;
    QString BirthDate;
    int16_t Status = 0;
    QString ErrorText;
};

enum : int16_t {
    kStatusOk = 0,
    kStatusNoKnownTag = 1101,
    kStatusProgramError = -5,
    kStatusTooLong = -6,
    kStatusBusy = -7,  // another lookup is still waiting; nothing was asked
};

// What the lookup needs of the bus client (filled by the wiring).
struct Links {
    // Opens the CallbookResult link again when it was closed (a bad frame,
    // the callbook program's close); its box then holds the item's value.
    Platform::Seam<void()> openResult{"CallbookAccess.openResult"};
    // Empties the text of the linked CallbookResult box.
    Platform::Seam<void()> clearResult{"CallbookAccess.clearResult"};
    // Sends "getcallbookinfo" with the book name and the callsign.
    Platform::Seam<void(const QString& book, const QString& callsign)> requestCallbookInfo{
        "CallbookAccess.requestCallbookInfo"};
    // Asks the link once for the item's current value, leaving the box alone.
    Platform::Seam<QString()> refreshResult{"CallbookAccess.refreshResult"};
    // The text of the CallbookResult box.
    Platform::Seam<QString()> resultText{"CallbookAccess.resultText"};
    // The bus client's 30-tick countdown, which ends in AbortInternetLookup.
    Platform::Seam<void()> startTimer{"CallbookAccess.startTimer"};
    Platform::Seam<void()> stopTimer{"CallbookAccess.stopTimer"};
};
Links& GetLinks();

// The wait gives up even if the countdown never ends it (no client loaded).
constexpr int kBackstopMs = 31000;
const QString& NoResponseMessage();

CallbookRecord InternetLookup(const QString& callsign);
// The countdown ended: the waiting lookup gives up.
void AbortInternetLookup();
// Shutdown began: the lookup under way gives up at once, without a message
// (one still sending its request gives up when its wait would begin).
void EndWaitForShutdown();
// The CallbookResult box changed: a waiting lookup looks at it.
void ResultChanged();
bool LookupWaiting();
// Forgets a waiting state (tests).
void ResetForTests();

// Parses an answer and completes the record as the lookup does (steps 6-9),
// with the callsign already reduced.
CallbookRecord ProcessAnswer(const QString& callsign, const QString& answer);

QString StateAbbreviation(const QString& name);
QString CapitalizeFirstLetter(const QString& text);
void LowerCapitalization(QString& text, const QString& word);
void UpperCapitalization(QString& text, const QString& word);
QString ExtractCity(const QString& line);
QString ExtractProvince(const QString& line);
QString ExtractFirstName(const QString& name);
void DeduceAmericanZones(CallbookRecord& record);
void DeduceCanadianZones(CallbookRecord& record);

}  // namespace CallbookAccess
