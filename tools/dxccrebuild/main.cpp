// tarvel-dxccrebuild SEED.mdb STAGEFOLDER OUTPUT.mdb VERSION
// Copies the seed into STAGEFOLDER/Databases/DXCC.mdb, regenerates its
// derived tables there with the program's own code, and puts the result at
// OUTPUT. Fails when the run did not complete or anything was reported.
#include "core/Common.h"
#include "platform/MessageSink.h"
#include "reference/DXCCdataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
int fail(const QString& text) {
    std::fprintf(stderr, "tarvel-dxccrebuild: %s\n", qPrintable(text));
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) return fail(QStringLiteral("usage: tarvel-dxccrebuild SEED.mdb STAGEFOLDER OUTPUT.mdb VERSION"));
    const QString stage = QDir(args[2]).absolutePath();
    QDir(stage).removeRecursively();
    if (!QDir().mkpath(stage + QStringLiteral("/Databases"))) return fail(QStringLiteral("cannot make ") + stage);
    const QString staged = stage + QStringLiteral("/Databases/DXCC.mdb");
    if (!QFile::copy(args[1], staged)) return fail(QStringLiteral("cannot copy ") + args[1]);
    qputenv("TARVEL_HOME", QFile::encodeName(stage));
    qputenv("TARVEL_UNATTENDED", "1");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(stage + QStringLiteral("/config")));
    Common::Initialize();
    QStringList messages;
    Platform::MessageSink::SetRecorderForTests([&messages](const QString& text, const QString&) { messages << text; });

    if (!DXCCdataModule::Initialize()) return fail(QStringLiteral("cannot open ") + staged);
    const auto result = DXCCdataModule::RebuildTables(args[4]);
    const auto& e = DXCCdataModule::GetState().editor;
    std::printf("tarvel-dxccrebuild: %s; %d entities, %d locations, %d prefixes\n", qPrintable(result.message),
                e.dxccCount, e.locationCount, e.prefixCount);
    for (const QString& m : messages) std::printf("  %s\n", qPrintable(m));
    DXCCdataModule::Terminate();
    if (!result.completed) return fail(QStringLiteral("regeneration did not complete"));
    if (result.skippedRows > 0 || result.refusedPrefixes > 0 || e.dxccCount == 0)
        return fail(QStringLiteral("the seed has rows or prefixes the regeneration refused"));
    QFile log(stage + QStringLiteral("/ErrorLog.txt"));
    if (log.open(QIODevice::ReadOnly) && log.readAll().contains("program error"))
        return fail(QStringLiteral("errors reported, see ") + log.fileName());

    const QString out = args[3];
    const QString partial = out + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!QFile::copy(staged, partial)) return fail(QStringLiteral("cannot write ") + partial);
    QFile::remove(out);
    if (!QFile::rename(partial, out)) return fail(QStringLiteral("cannot write ") + out);
    return 0;
}
