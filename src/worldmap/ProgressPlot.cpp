#include "worldmap/ProgressPlot.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "platform/Recordset.h"
#include "platform/RepeatLimiter.h"
#include "platform/ShutdownHold.h"
#include "platform/Vb.h"
#include "reference/DXCCRecordsets.h"
#include "worldmap/EntityLocation.h"
#include "worldmap/EventPump.h"
#include "worldmap/OuterMap.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/SpotTable.h"
#include "worldmap/StatusString.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace TarvelModule {
namespace {

using namespace ProgressTableDefinitions;

constexpr int32_t kNearEnough = 500;

// Only the plotted entities are held, by their row number: a log may hold
// far more rows than entities, and an entry per row cost 60 bytes each.
struct Locations {
    int count = 0;
    std::map<int, ProgressLocation> plotted;
};
Locations& locations() {
    static Locations l;
    return l;
}

// The last whole walk of the log and the entities it plotted, in its order.
// A repaint with the same inputs (a sibling's lookup, the path, the clock)
// draws them again without reading the log: a walk of a log of 200,000 rows
// took seconds on a busy machine, and a sibling's command that repaints held
// every other sibling's command behind it for as long.
// It is keyed on what the walk reads (the log and its version, the filters,
// the DXCC tables), never on the cursor group that read them: the bus's
// commands and the main window's lookups paint through groups of their own,
// over the same tables.
struct LastWalk {
    std::weak_ptr<Platform::Database> log;
    qint64 logVersion = 0;
    std::array<Platform::Recordset::ContentMark, 3> tables;  // Prefix, DXCC, Location
    int count = 0;
    ProgressInputs progress;
    bool labelDetails = false;
    int walkedRows = 0;
    std::vector<std::pair<int, ProgressLocation>> plotted;
};
std::optional<LastWalk>& lastWalk() {
    static std::optional<LastWalk> w;
    return w;
}

// The DXCC tables the walk looks entities up in, as the group's connection
// holds them; any group over the same rows gives the same marks.
std::array<Platform::Recordset::ContentMark, 3> tablesMark(const DXCCRecordsets& group) {
    std::array<Platform::Recordset::ContentMark, 3> marks;
    Common::IgnoreOnly<Platform::DbError>(QStringLiteral("TarvelModule.DisplayProgress, tables"), [&] {
        const Platform::Recordset* tables[] = {group.PrefixRecordset.get(), group.EntityRecordset.get(),
                                               group.LocationRecordset.get()};
        for (size_t i = 0; i < marks.size(); ++i)
            if (tables[i]) marks[i] = tables[i]->TableContentMark();
    });
    return marks;
}

bool sameProgressInputs(const ProgressInputs& a, const ProgressInputs& b) {
    return a.status == b.status && a.columns == b.columns;
}

// Rows of the log read per query of the walk.
constexpr int kWalkPage = 256;

// The row's "Valid" field; Null or unreadable counts as not valid.
bool validRow(const Platform::DirectRow& rs) {
    bool valid = false;
    Common::IgnoreOnly<Platform::Vb::Error>(QStringLiteral("TarvelModule.DisplayProgress, Valid field"), [&] {
        const QString text = rs.Text(ProgressFieldName(2));
        valid = !text.isEmpty() && Platform::Vb::CBool(text);
    });
    return valid;
}

}  // namespace

void ResizeProgressLocations(int count) {
    locations().count = std::max(count, 0);
    locations().plotted.clear();
    lastWalk().reset();
}
int ProgressLocationCount() { return locations().count; }
const ProgressLocation& ProgressLocationAt(int n) {
    static const ProgressLocation none;
    if (n < 0 || n > locations().count) Common::Raise(Common::kSubscriptOutOfRange);
    const auto found = locations().plotted.find(n);
    return found == locations().plotted.end() ? none : found->second;
}

bool ProgressLetterPasses(const QString& letter, const ProgressInputs& in) {
    const QString upper = letter.toUpper();
    int box = 2;  // worked, not confirmed ("C" included)
    if (upper.isEmpty()) box = 1;
    else if (upper == QLatin1String("V")) box = 4;
    else if (upper == QLatin1String("F")) box = 3;
    return in.status[size_t(box)];
}

namespace {

void spotOnOuterMap(const ProgressLocation& entry, bool labelDetails) {
    DXAtlasModule::Module().SetSpot(entry.Coord, entry.Prefix, entry.Prefix + QLatin1Char(' ') + entry.DXCCName,
                                    labelDetails);
}

// Returns whether it pumped events.
bool plotPrefixProgress(const QString& prefix, int n, DXCCRecordsets& group, bool labelDetails) {
    QString name;
    if (!SeekEntity(group, prefix, name)) return false;
    Position position;
    if (!EntityPrimeLocation(group, position)) return false;
    const MapCoord point = GetCoordinates(position);
    if (n < 1 || n > locations().count) Common::Raise(Common::kSubscriptOutOfRange);
    locations().plotted[n] = {point, prefix, name, true};
    SetProgress(WorldMap::LayerId::Plot, point, Paint().DXColor);
    const bool pumped = PumpEventsSometimes();
    spotOnOuterMap(locations().plotted[n], labelDetails);
    return pumped;
}

}  // namespace

void DisplayProgress(DXCCRecordsets& group, const PaintInputs& paintInputs) {
    Common::DebugLog(QStringLiteral("TarvelModule.DisplayProgress"));
    if (!LogOpen() || !ProgressLog().ProgressDatabase) return;
    int state = 1;
    int column = 0;
    // The log is walked in key order a page at a time, straight from the
    // file: no copy of the whole table, and no read lock held on the
    // logging program's file while the events are pumped.
    const std::shared_ptr<Platform::Database> log = ProgressLog().ProgressDatabase;
    const QString table = QStringLiteral("Progress");
    const QString key = ProgressFieldName(0);
    Common::DebugLog(QStringLiteral("TarvelModule.DisplayProgress, theRecordset created"));
    const int count = ProgressLocationCount();
    PaintInputs in = paintInputs;  // read again after the pumps
    // The file's version, read before the walk: a commit during the walk
    // makes the next paint walk again. One that cannot be read (another
    // program's lock) makes this paint walk, and the walk reports what it meets.
    std::optional<qint64> logVersion;
    try {
        logVersion = log->DataVersion();
    } catch (const Platform::DbError&) {
    }
    const std::array<Platform::Recordset::ContentMark, 3> tables = tablesMark(group);
    const auto sameWalk = [&](const LastWalk& w) {
        return w.log.lock() == log && logVersion && w.logVersion == *logVersion && w.tables[0].Matches(tables[0]) &&
               w.tables[1].Matches(tables[1]) && w.tables[2].Matches(tables[2]) &&
               w.count == count &&
               sameProgressInputs(w.progress, in.progress) && w.labelDetails == in.labelDetails;
    };
    if (const std::optional<LastWalk>& last = lastWalk(); last && sameWalk(*last)) {
        const DXAtlasModule::Batch batch;
        for (int n = 1; n <= last->walkedRows; ++n) locations().plotted.erase(n);
        for (const auto& [n, entry] : last->plotted) {
            locations().plotted[n] = entry;
            SetProgress(WorldMap::LayerId::Plot, entry.Coord, Paint().DXColor);
            spotOnOuterMap(entry, in.labelDetails);
        }
        return;
    }
    lastWalk().reset();
    LastWalk walk;
    walk.log = log;
    walk.logVersion = logVersion.value_or(0);
    walk.tables = tables;
    walk.count = count;
    walk.progress = in.progress;
    walk.labelDetails = in.labelDetails;
    bool whole = false;
    try {
        state = 2;
        const DXAtlasModule::Batch batch;
        int n = 1;
        QVariant after;
        qint64 afterRowid = 0;
        state = 3;
        bool walking = true;
        while (walking) {
            const std::vector<Platform::DirectRow> page = log->ReadRowsAfter(table, key, after, afterRowid, kWalkPage);
            if (page.empty()) {
                // An empty table has no first row to move to.
                if (n == 1) throw Platform::DbError(Platform::kDbNoCurrentRecord, table);
                whole = true;
                break;
            }
            after = page.back().Field(key);
            afterRowid = page.back().rowid;
            for (const Platform::DirectRow& row : page) {
                state = 3;
                // A row added since the log was opened has no entry to plot into.
                if (n > count) Common::Raise(Common::kSubscriptOutOfRange);
                locations().plotted.erase(n);
                state = 4;
                bool qualifies = false;
                if (validRow(row)) {
                    for (column = kFirstBandColumn; column <= kLastModeColumn && !qualifies; ++column)
                        qualifies = in.progress.columns[size_t(column)] &&
                                    ProgressLetterPasses(row.Text(ProgressFieldName(column)), in.progress);
                }
                state = 5;
                bool pumped = qualifies && plotPrefixProgress(row.Text(ProgressFieldName(1)), n, group, in.labelDetails);
                if (const auto plotted = locations().plotted.find(n); qualifies && plotted != locations().plotted.end())
                    walk.plotted.emplace_back(n, plotted->second);
                ++n;
                state = 6;
                pumped = PumpEventsSometimes() || pumped;
                if (pumped && in.afterPump) in.afterPump(in);
                // The pump may have closed the log or changed the plot kind,
                // or asked for the shutdown, which waits for this walk.
                if (in.plotKindNow != 2 || !LogOpen() || ProgressLog().ProgressDatabase != log ||
                    Platform::ShutdownHold::ShutdownWaiting()) {
                    walking = false;
                    break;
                }
            }
        }
        walk.walkedRows = n - 1;
        // Kept only when whole and drawn from the inputs it began with, and
        // when the file's version could be read.
        if (whole && sameWalk(walk)) lastWalk() = std::move(walk);
    } catch (...) {
        const QString location = QStringLiteral("TarvelModule.DisplayProgress, state = ") + QString::number(state) +
                                 QStringLiteral(", I = ") + QString::number(column);
        const Platform::ErrorReading failure = Platform::ReadError();
        // The report and its two lines are one: counted together when a
        // peer's input repeats them (a repaint after each of its commands).
        const auto report = [&] {
            Common::ReportError(failure.number, location, failure.description, failure.detail);
            int rows = count;  // the table's own count, when it can still be read
            Common::IgnoreOnly<Platform::DbError>(QStringLiteral("TarvelModule.DisplayProgress, RecordCount"), [&] {
                if (ProgressLog().ProgressRecordset) rows = ProgressLog().ProgressRecordset->RecordCount();
            });
            Common::ErrorLog(QStringLiteral("RecordSet length ") + QString::number(rows));
            Common::ErrorLog(QStringLiteral("I ") + QString::number(column));
        };
        if (Platform::PeerInputScope::Open())
            Platform::PeerInputLimiter().Log(
                QStringLiteral("program error %1 in module %2").arg(failure.number).arg(location), report,
                Common::ErrorLog);
        else
            report();
    }
}

void PlotProgress(DXCCRecordsets& group) {
    Common::GuardVoid(QStringLiteral("TarvelModule.PlotProgress"), [&] { PaintEntities(group); });
}

ProgressLocation GetClosestProgressLocation(const MapCoord& point) {
    return Common::Guard(QStringLiteral("TarvelModule.GetClosestProgressLocation"), [&] {
        int32_t best = 43200;
        const ProgressLocation* kept = nullptr;
        // In row order, so the first met wins on equal distances.
        for (const auto& [n, entry] : locations().plotted) {
            if (!entry.Visible) continue;
            const int32_t d = Distance(point, entry.Coord);
            if (d < best) {
                best = d;
                kept = &entry;
            }
        }
        if (!kept || best > kNearEnough) return ProgressLocation{};
        return *kept;
    });
}

QString ProgressTip(const MapCoord& point) {
    const ProgressLocation p = GetClosestProgressLocation(point);
    return p.Visible ? p.Prefix + QStringLiteral("   ") + p.DXCCName : QString();
}

}  // namespace TarvelModule
