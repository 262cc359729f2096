// tarvel-dxccrebuild SEED.mdb STAGEFOLDER OUTPUT.mdb VERSION
// Copies the seed into a fresh run folder under STAGEFOLDER, regenerates its
// derived tables there with the program's own code, and puts the result at
// OUTPUT. Fails when the run did not complete or anything was reported.
//
// Every argument is checked before anything is written. The tool removes
// only what it made: the run folder (kept when the run fails, for its
// ErrorLog.txt) and STAGEFOLDER itself when it created it and it is empty.
// OUTPUT is replaced by one rename, so it is the old file or the new one.
#include "core/Common.h"
#include "platform/MessageSink.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "tarvel-dxccrebuild: %s\n", qPrintable(text));
    return 1;
}

// The first bytes of every SQLite database file.
bool looksLikeDatabase(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString checkArguments(const QStringList& args) {
    const QFileInfo seed(args[1]);
    if (!seed.isFile() || !seed.isReadable()) return QStringLiteral("no readable seed file ") + args[1];
    if (!looksLikeDatabase(args[1])) return QStringLiteral("the seed ") + args[1] + QStringLiteral(" is no database");
    const QFileInfo stage(args[2]);
    if (stage.exists() && !stage.isDir()) return QStringLiteral("the stage ") + args[2] + QStringLiteral(" is no folder");
    const QFileInfo out(args[3]);
    if (out.exists() && !out.isFile()) return QStringLiteral("the output ") + args[3] + QStringLiteral(" is no file");
    if (!out.absoluteDir().exists()) return QStringLiteral("no folder for the output ") + args[3];
    if (out.absoluteFilePath() == seed.absoluteFilePath()) return QStringLiteral("the output is the seed");
    if (args[4].trimmed().isEmpty()) return QStringLiteral("no version given");
    return {};
}

bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Copies from to a temp file beside out, then renames it over out.
QString replaceOutput(const QString& from, const QString& out) {
    const QString partial = out + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!QFile::copy(from, partial) || !syncFile(partial)) {
        QFile::remove(partial);
        return QStringLiteral("cannot write ") + partial;
    }
    // Fault injection for tests: the process dies where a rename is due.
    if (qEnvironmentVariableIsSet("TARVEL_REBUILD_DIE_BEFORE_RENAME")) ::_exit(9);
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(out).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        return QStringLiteral("cannot replace ") + out + QStringLiteral(": ") + why;
    }
    syncFile(QFileInfo(out).absolutePath());
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A regeneration outside the program: no log is open, no window shows
    // its progress or the entity lists.
    Reference::Hooks& seams = Reference::GetHooks();
    seams.closeLog = [] {};
    seams.reOpenProgressTable = [] {};
    seams.fillEntityLists = [](const std::vector<Reference::EntityListEntry>&, const std::vector<Reference::EntityListEntry>&) {};
    const QStringList args = app.arguments();
    if (args.size() != 5) return fail(QStringLiteral("usage: tarvel-dxccrebuild SEED.mdb STAGEFOLDER OUTPUT.mdb VERSION"));
    if (const QString wrong = checkArguments(args); !wrong.isEmpty()) return fail(wrong);

    const QString stage = QDir(args[2]).absolutePath();
    const bool madeStage = !QFileInfo::exists(stage);
    if (madeStage && !QDir().mkpath(stage)) return fail(QStringLiteral("cannot make ") + stage);
    QByteArray runTemplate = QFile::encodeName(stage + QStringLiteral("/run.XXXXXX"));
    if (!::mkdtemp(runTemplate.data())) return fail(QStringLiteral("cannot make a run folder in ") + stage);
    const QString run = QFile::decodeName(runTemplate);
    const auto removeRun = [&] {
        QDir(run).removeRecursively();
        if (madeStage) QDir().rmdir(stage);  // only when empty
    };

    if (!QDir().mkpath(run + QStringLiteral("/Databases"))) return fail(QStringLiteral("cannot make ") + run);
    const QString staged = run + QStringLiteral("/Databases/DXCC.mdb");
    if (!QFile::copy(args[1], staged)) return fail(QStringLiteral("cannot copy ") + args[1]);
    qputenv("TARVEL_HOME", QFile::encodeName(run));
    qputenv("TARVEL_UNATTENDED", "1");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(run + QStringLiteral("/config")));
    Common::Initialize();
    Platform::MessageSink::GetHooks().log = [](const QString& text) { Common::ErrorLog(text); };
    QStringList messages;
    Platform::MessageSink::SetRecorderForTests([&messages](const QString& text, const QString&) { messages << text; });

    if (!DXCCdataModule::Initialize()) return fail(QStringLiteral("cannot open ") + staged);
    const auto result = DXCCdataModule::RebuildTables(args[4]);
    const auto& e = DXCCdataModule::GetState().editor;
    std::printf("tarvel-dxccrebuild: %s; %d entities, %d locations, %d prefixes\n", qPrintable(result.message),
                e.dxccCount, e.locationCount, e.prefixCount);
    for (const QString& m : messages) std::printf("  %s\n", qPrintable(m));
    DXCCdataModule::Terminate();
    if (!result.completed) return fail(QStringLiteral("regeneration did not complete, see ") + run);
    if (result.skippedRows > 0 || result.refusedPrefixes > 0 || e.dxccCount == 0)
        return fail(QStringLiteral("the seed has rows or prefixes the regeneration refused, see ") + run);
    QFile log(run + QStringLiteral("/ErrorLog.txt"));
    if (log.open(QIODevice::ReadOnly) && log.readAll().contains("program error"))
        return fail(QStringLiteral("errors reported, see ") + log.fileName());

    if (const QString wrong = replaceOutput(staged, QFileInfo(args[3]).absoluteFilePath()); !wrong.isEmpty())
        return fail(wrong);
    removeRun();
    return 0;
}
