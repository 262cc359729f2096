// The error-log write path: one line appended (open, write, close) per call.
#include "core/Common.h"
#include "platform/Clock.h"

#include "TempHome.h"

#include <benchmark/benchmark.h>

namespace {

// Times Common's error-log, error-report and debug-log calls, with a LogFolder built first in each
// benchmark so that set-up stays out of the timed loop. The TempHome member is constructed before
// the constructor's body runs, so Common is reset and initialized with that home in place, and one
// line is logged before timing starts.
struct LogFolder {
    TempHome home;
    LogFolder() {
        Common::ResetForTests();
        Common::Initialize();
        Common::ErrorLog("header");
    }
};

void BM_ErrorLogLine(benchmark::State& state) {
    LogFolder folder;
    const QString text = QStringLiteral("DDEServer.Execute: lookup DL1ABC from Corvath");
    for (auto _ : state) Common::ErrorLog(text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ErrorLogLine);

void BM_ReportError(benchmark::State& state) {
    LogFolder folder;
    for (auto _ : state) Common::ReportError(9, QStringLiteral("Common.MonthName"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportError);

// A long peer text full of control characters, escaped on the way in.
void BM_ErrorLogEscapedLine(benchmark::State& state) {
    LogFolder folder;
    QString text;
    // Each piece is 8 characters, 3 of them control characters, so the text is 512 long with 192
    // to escape.
    for (int i = 0; i < 64; ++i) text += QStringLiteral("field\r\n\t");
    for (auto _ : state) Common::ErrorLog(text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ErrorLogEscapedLine);

void BM_DebugLogOff(benchmark::State& state) {
    LogFolder folder;
    // This has to follow LogFolder, whose constructor initializes Common again.
    Common::SetDebug(false);
    for (auto _ : state) Common::DebugLog(QStringLiteral("TarvelModule.UpdateCaption"));
}
BENCHMARK(BM_DebugLogOff);

}  // namespace
