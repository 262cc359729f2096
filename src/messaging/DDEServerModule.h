#pragma once
// The command server's module: start-up and stop announcements, the plot
// command queue and the bodies of the commands that act at once. Every
// database access goes through the server's own cursor group
// ADIF::DDERecordsets(). Each procedure reports its own failures as
// "DDEServerModule.<name>" and returns.
#include "platform/TestSeam.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

namespace Platform {
class RepeatLimiter;
}

namespace DDEServerModule {

constexpr int kPlotQueueSize = 256;

struct PlotQueueEntry {
    QString Command;
    QString Record;
    double Arrived = 0;  // date value (UTC) of the append; the spots it makes carry it
};

struct State {
    std::array<PlotQueueEntry, kPlotQueueSize> PlotQueue;  // slots 1..256 at 0..255
    int PlotQueueInPtr = 1;
    int PlotQueueOutPtr = 1;
    int PlotQueuedCount = 0;
    // Refusals while the queue is full: the first logged, the rest counted.
    std::shared_ptr<Platform::RepeatLimiter> refusals;
};
State& GetState();
void ResetForTests();

// Test seams: the queue's and a new log's tests count or fail these calls
// into the world map; empty in the program.
struct ForTests {
    Platform::TestSeam<void(const QString& grid)> plotGrid;
    Platform::TestSeam<void(const QString& pathname)> openProgressTable;
    Platform::TestSeam<void()> closeLog;
};
inline ForTests& TestSeams() { return Platform::TestSeamsOf<ForTests>(); }

// Start-up: empty queue, the server window loaded, then the announcements.
void Initialize();
void LoadServer();          // the queue emptied and the server window loaded
void AnnounceStart();       // the start announcements
void Terminate();
// One "003start" to the application's "DDEClient" topic; false when it did
// not arrive (the debug trace says why).
bool InformClient(const QString& application);

// Plot queue. Enqueue returns false (and stores nothing) while 256 entries
// wait; the first refusal of a burst is logged, the rest only refused until
// a drain has emptied the queue.
bool Enqueue(const QString& command, const QString& record);
void Dequeue();
int GetPlotQueuedCount();

// Queued bodies.
void DoPlotPrefix(const QString& prefix);
void doPlotFullPrefix(const QString& prefix, const QString& band, const QString& mode, const QString& origin);
void doPlotFullCall(const QStringList& fields);  // fields 1..11 at 0..10
void DoPlotCall(const QString& callsign);
void DoPlotGrid(const QString& grid);
void DoClearLoggedQSOs();

// Immediate bodies.
// The lookups. One that fails is reported and leaves its reply items empty.
void DoLookup(const QString& callsign);
void DoPrefixLookup(const QString& callsign, const QString& prefix);
void DoSpotLookup(const QString& callsign);
void DoGetPrefix(const QString& number);
void DoClearSpotTable();
void doPlotLoggedQSO(const QStringList& fields);  // fields 1..7 at 0..6
void doSelectPosition(const QString& latitude, const QString& longitude);
void DoShowGrid(const QString& grid);
void UpdatePositionWithGrid(const QString& grid);
void DoShowBeacon(const QString& callsign, const QString& prefix, const QString& latitude, const QString& longitude,
                  const QString& location, const QString& entityName, const QString& continent, const QString& cq,
                  const QString& itu, const QString& timeZone);
void SelectBearing(const QString& bearing);
void DoRotate(bool shortPath);
void DoDisplayLoggedQSOs(const QString& filter);
void DoCompleteLoggedQSOs();
// Opens the log (an empty pathname: none); a log that cannot be opened is
// refused, its reason returned ("" when opened).
QString NewLog(const QString& pathname);
void ClearLogPlots();
void UpdateProgressPlot();
// Shows the program's windows and cascades them from the offset; refused
// (nothing moved, the reason returned) when one would be off every screen.
QString ResetWindows(int32_t offsetTwips);

// Writes the reply items from the main window (DXCCPrefix = prefix).
void FillReplyItems(const QString& dxccPrefix);

// Text from a peer for a label, caption or tooltip: never taken as markup.
QString PlainCaption(const QString& text);
QString PlainToolTip(const QString& text);

}  // namespace DDEServerModule
