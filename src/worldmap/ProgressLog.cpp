#include "worldmap/ProgressLog.h"

#include "core/Common.h"
#include "core/CommonText.h"
#include "core/SettingsLayout.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Bus.h"
#include "platform/Error.h"
#include "platform/MessageSink.h"
#include "platform/Recordset.h"
#include "platform/RepeatLimiter.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/StatusString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>
#include <filesystem>
#include <system_error>

namespace TarvelModule {
namespace {

using namespace ProgressTableDefinitions;

const QString kTable = QStringLiteral("Progress");
const QString kKey = QStringLiteral("CountryCode");
// The smallest SQLite database file is one page of 512 bytes.
constexpr std::uintmax_t kSmallestDatabase = 512;

ProgressLogState& storage() {
    static ProgressLogState s;
    return s;
}

TarvelMainControls* mainControls() {
    TarvelMain* w = TarvelMain::Find();
    return w ? &w->controls() : nullptr;
}

void setFrameCaption(const QString& caption) {
    if (TarvelMainControls* c = mainControls()) c->ProgressFrame->setTitle(caption);
}

// Recordset, then database; a failure to close is of no consequence here.
void closeQuietly() {
    ProgressLogState& s = storage();
    Common::BestEffort(QStringLiteral("TarvelModule.CloseLog, recordset"), [&] {
        if (s.ProgressRecordset) s.ProgressRecordset->Close();
    });
    s.ProgressRecordset.reset();
    Common::BestEffort(QStringLiteral("TarvelModule.CloseLog, database"), [&] {
        if (s.ProgressDatabase) s.ProgressDatabase->Close();
    });
    s.ProgressDatabase.reset();
    ResizeProgressLocations(0);  // what the entity plot held of the log
}

// The log could not be opened: the error number the report carries, and as
// its description a reason the operator can read.
struct LogRefused : Platform::NumberedError {
    using NumberedError::NumberedError;
};

// The index the table is read on: its primary key when that is CountryCode,
// else an index of that name on CountryCode, as the logging program lays it out.
QString checkTable(Platform::Database& db) {
    if (!db.TableExists(kTable)) throw LogRefused{Platform::kDbTableNotFound, QStringLiteral("no table Progress")};
    const QStringList columns = db.ColumnNames(kTable);
    QStringList missing;
    for (int c = 0; c < kFieldCount; ++c)
        if (!columns.contains(ProgressFieldName(c), Qt::CaseInsensitive)) missing << ProgressFieldName(c);
    if (!missing.isEmpty())
        throw LogRefused{Platform::kDbItemNotFound,
                         QStringLiteral("table Progress lacks the fields ") + missing.join(QStringLiteral(", "))};
    const QStringList key = db.KeyColumns(kTable);
    if (key.size() == 1 && key.first().compare(kKey, Qt::CaseInsensitive) == 0) return QStringLiteral("PrimaryKey");
    const QStringList indexed = key.isEmpty() ? db.IndexColumnNames(kTable, kKey) : QStringList();
    if (indexed.size() == 1 && indexed.first().compare(kKey, Qt::CaseInsensitive) == 0) return kKey;
    throw LogRefused{Platform::kDbNotAnIndex, QStringLiteral("table Progress is not keyed by CountryCode")};
}

bool boxChecked(QCheckBox* TarvelConfig::*box) {
    const TarvelConfig* config = TarvelConfig::Find();
    if (!config) return false;
    QCheckBox* b = config->*box;
    return b && b->checkState() == Qt::Checked;
}

}  // namespace

ProgressLogState& ProgressLog() { return storage(); }

void ResetProgressLogForTests() {
    closeQuietly();
    storage() = ProgressLogState{};
    ResizeProgressLocations(0);
}

QString LogFileProblem(const QString& pathname) {
    namespace fs = std::filesystem;
    if (pathname.isEmpty()) return QStringLiteral("no pathname");
    const fs::path path(pathname.toStdString());
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return QStringLiteral("no such file");
    if (fs::is_directory(status)) return QStringLiteral("a folder, not a file");
    if (!fs::is_regular_file(status)) return QStringLiteral("not a regular file");
    const fs::path real = fs::canonical(path, ec);
    const QString realText = ec ? pathname : QString::fromStdString(real.string());
    // Kernel files report a size that is not their content.
    if (realText.startsWith(QLatin1String("/proc/")) || realText.startsWith(QLatin1String("/sys/")))
        return QStringLiteral("a system file, not a log");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return QStringLiteral("unreadable size");
    if (size == 0) return QStringLiteral("an empty file");
    if (size < kSmallestDatabase) return QStringLiteral("too small to be a database");
    if (!QFileInfo(pathname).isReadable()) return QStringLiteral("not readable");
    return {};
}

namespace {

// The log plots and award-status boxes of both windows work only with a log:
// enabled as a log opens (the "QSOs" kind waits for QSOs), disabled as it
// closes, and a log plot that was chosen gives way to the spots.
void enableLogPlotControls(bool open) {
    TarvelConfig* c = TarvelConfig::Find();
    DXEarth* map = DXEarth::Find();
    const auto enable = [](QAbstractButton* b, bool on) {
        if (b) b->setEnabled(on);
    };
    for (int n = 1; n <= 4; ++n) {
        if (c) enable(c->ProgressFilter[size_t(n)], open);
        if (map) enable(map->ProgressFilter[size_t(n)], open);
    }
    if (c) enable(c->PlotKind[2], open);
    if (map) enable(map->PlotKind[2], open);
    if (open) return;
    if (c) enable(c->PlotKind[1], false);
    if (map) enable(map->PlotKind[1], false);
    if (map && (map->PlotKind[1]->isChecked() || map->PlotKind[2]->isChecked())) map->PlotKind[0]->setChecked(true);
}

}  // namespace

void SetLogOpen(bool open) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetLogOpen"), [&] {
        storage().LogIsOpen = open;
        if (TarvelMainControls* c = mainControls()) c->ProgressFrame->setEnabled(open);
        AdjustWindowSize();
        enableLogPlotControls(open);
    });
}

bool LogOpen() { return storage().LogIsOpen; }

void CloseLog() {
    if (storage().LogIsOpen) closeQuietly();
    storage().LogIsOpen = false;
}

void ReOpenProgressTable() { OpenProgressTable(storage().LogPathname); }

void OpenPrevLog() {
    Common::GuardVoid(QStringLiteral("TarvelModule.OpenPrevLog"), [] {
        TarvelMain* w = TarvelMain::Find();
        if (!w || !w->InitializationComplete() || storage().LogIsOpen) return;
        if (!boxChecked(&TarvelConfig::OpenPrevLogCheck)) return;
        const QString previous = SettingsLayout::Read(SettingsLayout::Get(SettingsKeys::PrevLog));
        if (!previous.isEmpty() && QFileInfo::exists(previous)) OpenProgressTable(previous);
    });
}

void OpenProgressTable(const QString& pathname) {
    ProgressLogState& s = storage();
    int state = 0;
    try {
        s.LogPathname = pathname;
        if (!pathname.isEmpty()) SettingsLayout::Write(SettingsLayout::Get(SettingsKeys::PrevLog), pathname);
        Common::DebugLog(QStringLiteral("TarvelModule.OpenProgressTable: ") + pathname);
        if (pathname.isEmpty()) {
            state = 1;
            if (const TarvelConfig* config = TarvelConfig::Find();
                config && config->OpenPrevLogCheck && config->OpenPrevLogCheck->checkState() != Qt::Unchecked) {
                state = 4;
                return;
            }
            if (s.LogIsOpen) {
                state = 2;
                closeQuietly();
            }
            state = 3;
            SetLogOpen(false);
            s.ProgressCaption = QStringLiteral("Progress ");
            setFrameCaption(s.ProgressCaption);
            return;
        }
        state = 5;
        if (s.LogIsOpen) {
            state = 6;
            closeQuietly();
        }
        s.LastFailure.clear();
        state = 7;
        const QString problem = LogFileProblem(pathname);
        if (!problem.isEmpty())
            throw LogRefused{QFileInfo::exists(pathname) ? Platform::kDbNotADatabase : Platform::kDbFileNotFound, problem};
        try {
            s.ProgressDatabase = Platform::Database::Open(pathname, Platform::Database::Mode::ReadOnly);
        } catch (const Platform::DbUnfinishedChange& e) {
            // Its journal is the logging program's to play back; a read-only
            // open writes nothing, so the log stays as that program left it.
            throw LogRefused{e.number,
                             QStringLiteral("another program left the log in the middle of a change; opening the log "
                                            "in that program mends it"),
                             e.detail};
        }
        state = 8;
        const QString index = checkTable(*s.ProgressDatabase);
        s.ProgressRecordset = s.ProgressDatabase->OpenTable(kTable);
        state = 9;
        s.ProgressRecordset->SetIndex(index);
        const int count = s.ProgressRecordset->RecordCount();
        state = 10;
        SetLogOpen(true);
        Common::DebugLog(QStringLiteral("TarvelModule.OpenProgressTable: progress table made visible"));
        ResizeProgressLocations(count);
        state = 11;
        s.ProgressCaption = QStringLiteral("Progress (") + Common::SimpleName(pathname) + QLatin1Char(')');
        UpdateProgressGrid();
        Common::DebugLog(QStringLiteral("TarvelModule.OpenProgressTable: progress table updated"));
        state = 12;
        setFrameCaption(s.ProgressCaption);
    } catch (...) {
        // A refusal's reason, a database error's words, or the words of 5,
        // and what SQLite said beyond them.
        const Platform::ErrorReading failure = Platform::ReadError();
        const QString& reason = failure.description;
        // Whatever failed, no half-open log stays behind: the table is read
        // only while a log is marked open.
        if (state >= 5) {
            closeQuietly();
            s.LogIsOpen = false;
            SetLogOpen(false);
            s.ProgressCaption = QStringLiteral("Progress ");
            setFrameCaption(s.ProgressCaption);
            s.LastFailure = reason;
        }
        if (s.failureToCaller > 0) {
            s.LastFailure = reason;
            return;
        }
        // The pathname may be a peer's ("newlog"): one printable line, and a
        // run of refusals for one cause counted rather than written. The
        // count's key is the cause with the log's path taken out of it, so
        // a new path is no new cause, and another file beside the log
        // ("-wal") or another kind of file there (a folder) is.
        const QString shown = Platform::Bus::Printable(pathname, 400);
        QString cause = reason;
        for (const QString& path : {QFileInfo(pathname).canonicalFilePath(), pathname})
            if (!path.isEmpty()) cause.replace(path, QStringLiteral("the log"));
        const QString kind = Platform::Bus::Printable(cause, 400);
        Platform::PeerInputLimiter().Log(
            QStringLiteral("TarvelModule.OpenProgressTable: logs that cannot be opened (%1)").arg(kind),
            [&] {
                // One line, with the one reason.
                const QString location = QStringLiteral("TarvelModule.OpenProgressTable, state = ") + QString::number(state);
                if (state >= 5)
                    Common::ReportError(failure.number, location,
                                        QStringLiteral("cannot open log ") + shown + QStringLiteral(": ") + reason,
                                        failure.detail);
                else
                    Common::ReportError(failure.number, location + QStringLiteral(", pathname = ") + shown, reason,
                                        failure.detail);
            },
            Common::ErrorLog);
    }
}

void InitializeProgressGrid() {
    Common::GuardVoid(QStringLiteral("TarvelModule.InitializeProgressGrid"), [] {
        if (TarvelMainControls* c = mainControls())
            StatusString::FormatGrid(c->ProgressGrid, boxChecked(&TarvelConfig::BoldProgressDataCheck));
    });
}

void UpdateProgressGrid() {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateProgressGrid"), [] {
        ProgressLogState& s = storage();
        TarvelMainControls* c = mainControls();
        if (!s.LogIsOpen || !s.ProgressRecordset || !c) return;
        const QString prefix = c->DXCC->currentText();
        if (prefix.isEmpty()) return;
        const QString number = c->DXCCID->text();
        // The one row by its key, read from the file: a log's table can be
        // far too large to copy for one entity's row.
        const Platform::DirectRow row = s.ProgressDatabase->ReadRow(kTable, kKey, number);
        if (!row.found) {
            Platform::MessageSink::Show(QStringLiteral("unable to find progress record for country code ") + number +
                                            QStringLiteral(" (DXCC prefix ") + prefix +
                                            QStringLiteral(") in current log \r\n\r\n") + s.LogPathname,
                                        QStringLiteral("Tarvel"));
            StatusString::UpdateGrid(c->ProgressGrid, StatusString::Initialize());
        } else {
            QString status;  // an unreadable status is no status
            Common::IgnoreOnly<Platform::DbError>(QStringLiteral("TarvelModule.UpdateProgressGrid, status"),
                                                  [&] { status = row.Text(ProgressFieldName(kStatusColumn)); });
            StatusString::UpdateGrid(c->ProgressGrid, status);
        }
        c->ProgressFrame->setTitle(prefix + QLatin1Char(' ') + s.ProgressCaption);
    });
}

void DDEUpdateProgressGrid(const QString& entityNumber, const QString& status) {
    Common::GuardVoid(QStringLiteral("TarvelModule.DDEUpdateProgressGrid"), [&] {
        TarvelMainControls* c = mainControls();
        if (!c || entityNumber != c->DXCCID->text()) return;
        StatusString::UpdateGrid(c->ProgressGrid, status);
        c->ProgressGrid->viewport()->update();
    });
}

QString BandFieldName(int column) { return StatusString::BandProgressName(column); }

QString ModeFieldName(int column) {
    static const char* const kModes[] = {"Phone", "CW", "RTTY", "PSK31"};
    if (column < kFirstModeColumn || column > kLastModeColumn) return {};
    return QString::fromLatin1(kModes[column - kFirstModeColumn]);
}

void LoadAwardGoals() {
    Common::GuardVoid(QStringLiteral("TarvelModule.LoadAwardGoals"), [] {
        for (int column = kFirstBandColumn; column <= kLastModeColumn; ++column) {
            const QString name = column <= kLastBandColumn ? BandFieldName(column) : ModeFieldName(column);
            const SettingsLayout::Key& key = SettingsLayout::Get(SettingsKeys::AwardGoal, column - kFirstBandColumn);
            // Not a number: reported by the guard, and the columns after it keep their values.
            storage().AwardGoal[size_t(column)] = SettingsLayout::ReadInt(key);
            Common::DebugLog(QStringLiteral("TarvelModule.LoadAwardGoals: ") + name + QLatin1Char(' ') +
                             QString::number(storage().AwardGoal[size_t(column)]));
        }
    });
}

bool IsAwardGoal(int column) {
    if (column < 0 || column > kLastModeColumn) return false;
    return storage().AwardGoal[size_t(column)] == 1;
}

void UpdateLogFilter(const QString& filter) {
    Common::DebugLog(QStringLiteral("TarvelModule.UpdateLogFilter: ") + filter);
}

}  // namespace TarvelModule
