// tarvel-resolve: resolves callsigns read from stdin, one a line, through the
// program's own resolution code and its Databases/DXCC.mdb (opened read-only),
// and prints "call<TAB>entity number<TAB>DXCC prefix" (0 and "" when nothing
// resolves): one line of three fields for every line read, control
// characters of the echoed text shown as \xNN.
#include "platform/Bus.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = Platform::DatabasesFolder() + QStringLiteral("/DXCC.mdb");
    std::shared_ptr<Platform::Database> db;
    DXCCRecordsets group;
    try {
        db = Platform::Database::Open(path, Platform::Database::Mode::ReadOnly);
        for (auto [rs, table] : {std::pair{&group.PrefixRecordset, "Prefix"}, std::pair{&group.EntityRecordset, "DXCC"},
                                 std::pair{&group.LocationRecordset, "Location"}}) {
            *rs = db->OpenTable(QString::fromLatin1(table));
            (*rs)->SetIndex(QStringLiteral("PrimaryKey"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvel-resolve: %s: %s\n", qPrintable(path), e.what());
        return 1;
    }
    std::ios::sync_with_stdio(false);
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        const QString call = QString::fromUtf8(line).trimmed();
        const QString prefix = TarvelModule::GetCallInfo(call, group, false);
        int code = 0;
        if (!prefix.isEmpty()) {
            group.EntityRecordset->Seek(Platform::SeekOp::Equal, prefix);
            if (!group.EntityRecordset->NoMatch())
                code = group.EntityRecordset->Field(QStringLiteral("CountryCode")).toInt();
        }
        const auto field = [](const QString& text) { return Platform::Bus::Printable(text, int(text.size())).toStdString(); };
        out = field(call) + '\t' + std::to_string(code) + '\t' + field(prefix) + '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 0;
}
