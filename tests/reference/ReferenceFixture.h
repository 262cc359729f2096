/*
 * Gives each test a clean module state, a program folder and a list of the messages shown. SetUp
 * clears what an earlier test may have left before it initializes anything, and TearDown clears it
 * again. A test calls makeDatabase first and then opens the file itself, since the helper closes
 * its own connection.
 */
#pragma once
// A temporary program folder with a small DXCC.mdb (or the built seed) and
// recorders for message boxes and the reference hooks.
#include "TempHome.h"

#include "core/Common.h"
#include "platform/MessageSink.h"
#include "platform/Recordset.h"
#include "reference/DXCCSchema.h"
#include "reference/DXCCdataModule.h"
#include "core/GeodesyState.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// Declared in the global namespace, where QString lives, so that googletest finds it by
// argument-dependent lookup and prints readable text in failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The defaults let a row stop after location; a later value such as cq can be given only with
// those before it.
struct MasterFixtureRow {
    const char* dxccPrefix;
    int sort;
    int code;
    const char* prefixList;
    const char* name;
    const char* location;
    const char* continent = "EU";
    int cq = 14;
    int itu = 28;
    double lat = 50;
    double lon = 10;
};

class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        DXCCdataModule::ResetForTests();
        resetHooks();
        Common::Initialize();
        Platform::MessageSink::SetRecorderForTests(
            [this](const QString& text, const QString&) { messages << text; });
    }
    void TearDown() override {
        DXCCdataModule::ResetForTests();
        resetHooks();
        // The recorder captures this fixture, so it must be removed before the fixture is
        // destroyed.
        Platform::MessageSink::SetRecorderForTests({});
    }
    // The reference layer's seams and those of lower layers it calls.
    static void resetHooks() {
        Reference::ResetHooks();
        TarvelConfig::ResetHooksForTests();
        TarvelModule::GetGeodesyHooks() = TarvelModule::GeodesyHooks{};
    }
    QString dxccPath() const { return home.programFolder() + "/Databases/DXCC.mdb"; }
    // A database whose Master holds rows; derived tables empty.
    void makeDatabase(std::initializer_list<MasterFixtureRow> rows, const QString& version = "1.0") {
        // Removes the file of an earlier call, so a test can build its database more than once.
        QFile::remove(dxccPath());
        auto db = Platform::Database::Create(dxccPath());
        DXCCdataModule::CreateDXCCSchema(*db, version);
        auto m = db->OpenTable("Master");
        for (const auto& r : rows) {
            m->AddNew();
            m->SetField("DXCCPrefix", r.dxccPrefix);
            m->SetField("DXCCSearch", r.dxccPrefix);
            m->SetField("DXCCMap", r.dxccPrefix);
            m->SetField("DXCCSort", r.sort);
            m->SetField("CountryCode", r.code);
            // A null prefixList is stored as a null value, not as empty text, so tests can cover
            // rows with no list.
            m->SetField("PrefixList", r.prefixList ? QVariant(QString(r.prefixList)) : QVariant());
            m->SetField("DXCCName", r.name);
            m->SetField("Location", r.location);
            m->SetField("Continent", r.continent);
            m->SetField("CQZone", r.cq);
            m->SetField("ITUZone", r.itu);
            m->SetField("TimeZone", -1.0);
            m->SetField("Latitude", r.lat);
            m->SetField("Longitude", r.lon);
            m->SetField("EndDate", QString(""));
            m->Update();
        }
        db->Close();
    }
    // Returns an empty string when the log cannot be opened, so a check that some text is absent
    // also passes with no log file.
    QString errorLog() const {
        QFile f(home.programFolder() + "/ErrorLog.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TempHome home;
    QStringList messages;
};
