// tarvel-seedbuilder COUNTRYFILE OUTPUT.mdb VERSION [MAPDATA TOWNS REGIONS ZONETABLE ISOCODES OFFSETLIST]
// Writes a fresh DXCC database whose Master table holds the country file's
// entities; the derived tables stay empty for the program's regeneration.
// With the map data folder (and its call-district tables in districts/), the
// towns table (cities15000.txt), its admin-1 regions (admin1Codes.txt), the
// time-zone table (zone1970.tab) and the ISO 3166 table (iso_3166-1.json),
// the towns of the countries of MAPDATA/region-zones.txt take their regions'
// zones, each call district gets a location at its towns, the locations that split
// an entity by zones are placed in their zones, and every location takes the
// offset of the zone where most of its people live; those whose offset
// differs from the country file's are printed and listed in OFFSETLIST.
#include "CallAreaPlaces.h"
#include "CallDistricts.h"
#include "CountryFile.h"

#include "platform/Recordset.h"
#include "reference/DXCCSchema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {
int fail(const QString& text) {
    std::fprintf(stderr, "tarvel-seedbuilder: %s\n", qPrintable(text));
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool places = args.size() == 10;
    if (args.size() != 4 && !places)
        return fail(QStringLiteral("usage: tarvel-seedbuilder COUNTRYFILE OUTPUT.mdb VERSION "
                                   "[MAPDATA TOWNS REGIONS ZONETABLE ISOCODES OFFSETLIST]"));
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + args[1]);
    const QString text = QString::fromUtf8(in.readAll());
    Seed::Report report;
    auto rows = Seed::ParseCountryFile(text, DXCCdataModule::kPrefixFieldSize, report);
    for (const QString& l : report.badLines) std::printf("bad line: %s\n", qPrintable(l));
    if (report.entities == 0 || rows.empty()) return fail(QStringLiteral("no entities in ") + args[1]);
    QStringList regionZones, districts, placed, kept, changedOffsets;
    if (places) {
        Seed::PlaceSources sources;
        std::vector<Seed::DistrictTable> tables;
        QString error;
        Seed::Admin1Codes admin1;
        if (!Seed::LoadPlaceSources(args[4], args[5], args[7], args[8], sources, &error)) return fail(error);
        if (!Seed::LoadAdmin1Codes(args[6], admin1, &error)) return fail(error);
        if (!Seed::LoadRegionZones(args[4] + QStringLiteral("/region-zones.txt"), admin1, sources, regionZones, &error))
            return fail(error);
        if (!Seed::LoadDistrictTables(args[4] + QStringLiteral("/districts"), admin1, tables, &error)) return fail(error);
        QHash<QString, std::vector<const Seed::Town*>> entityTowns;
        Seed::ApplyDistricts(rows, tables, sources, districts, entityTowns);
        Seed::OffsetsOfPeople(rows, sources, entityTowns);
        Seed::PlaceCallAreas(rows, sources, entityTowns, placed);
        const QString loneFile = args[4] + QStringLiteral("/lone-islands.txt");
        QString loneText;
        QHash<QString, QString> loneIslands;
        int badLine = 0;
        if (!MapRender::ReadTextFile(loneFile, loneText, &error)) return fail(error);
        if (!Seed::ParseLoneIslands(loneText, loneIslands, &badLine))
            return fail(loneFile + QStringLiteral(": line %1 is not \"location | country code\"").arg(badLine));
        Seed::OffsetsTzdataNames(rows, sources, loneIslands, kept);
        changedOffsets = Seed::ChangedOffsets(rows);
        QFile list(args[9]);
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
            list.write((changedOffsets.join(u'\n') + u'\n').toUtf8()) < 0 || !list.flush())
            return fail(QStringLiteral("cannot write ") + args[9]);
    }

    const QString out = args[2];
    const QString partial = out + QStringLiteral(".partial");
    QFile::remove(partial);
    try {
        auto db = Platform::Database::Create(partial);
        DXCCdataModule::CreateDXCCSchema(*db, args[3]);
        // A throw leaves the guard's scope: the rows are rolled back, not half kept.
        Platform::Transaction transaction(*db);
        auto master = db->OpenTable(QStringLiteral("Master"));
        for (const auto& r : rows) {
            master->AddNew();
            master->SetField("DXCCPrefix", r.dxccPrefix);
            master->SetField("DXCCSearch", r.dxccPrefix);
            master->SetField("DXCCMap", r.dxccPrefix);
            master->SetField("DXCCSort", r.sort);
            master->SetField("CountryCode", r.countryCode);
            master->SetField("PrefixList", r.prefixes.join(u','));
            master->SetField("DXCCName", r.name);
            master->SetField("Location", r.location);
            master->SetField("Continent", r.continent);
            master->SetField("CQZone", r.cqZone);
            master->SetField("ITUZone", r.ituZone);
            master->SetField("Iota", QString(""));
            master->SetField("TimeZone", r.timeZone);
            master->SetField("Latitude", r.latitude);
            master->SetField("Longitude", r.longitude);
            master->SetField("StartDate", QString(""));
            master->SetField("EndDate", QString(""));
            master->Update();
        }
        transaction.Commit();
        db->Close();
    } catch (const std::exception& e) {
        QFile::remove(partial);
        return fail(QString::fromUtf8(e.what()));
    }
    QFile::remove(out);
    if (!QFile::rename(partial, out)) return fail(QStringLiteral("cannot write ") + out);

    std::printf("tarvel-seedbuilder: %d entities, %zu Master rows, %d tokens (%d exact calls), %d repeated tokens "
                "merged\n",
                report.entities, rows.size(), report.tokens, report.exactCalls, report.duplicates);
    for (const QString& j : report.joinedRows) std::printf("  WAE-only row %s\n", qPrintable(j));
    for (const QString& d : report.droppedRows) std::printf("  dropped WAE-only row %s\n", qPrintable(d));
    for (const QString& z : regionZones) std::printf("  towns' zones: %s\n", qPrintable(z));
    for (const QString& d : districts) std::printf("  call districts: %s\n", qPrintable(d));
    for (const QString& p : placed) std::printf("  placed in its zones: %s\n", qPrintable(p));
    if (places)
        std::printf("  %lld UTC offsets differ from the country file's (listed in %s):\n",
                    qlonglong(changedOffsets.size()), qPrintable(args[9]));
    for (const QString& c : changedOffsets) std::printf("  UTC offset %s\n", qPrintable(c));
    for (const QString& k : kept) std::printf("  UTC offset of no people and no tzdata place: %s\n", qPrintable(k));
    if (report.unplaced.isEmpty()) std::printf("  every other token is in a prefix list\n");
    for (const QString& u : report.unplaced) std::printf("  token not placed: %s\n", qPrintable(u));
    return 0;
}
