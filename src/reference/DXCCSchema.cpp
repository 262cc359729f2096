/*
 * Lays out the tables of two databases by SQL script and, for the DXCC one, writes its first two
 * Settings rows. The scripts use plain CREATE TABLE, so they need a database without these tables;
 * an existing one makes the statement fail.
 */
#include "reference/DXCCSchema.h"

namespace DXCCdataModule {

void CreateDXCCSchema(Platform::Database& db, const QString& version) {
    // The NOCASE primary keys make key comparison ignore ASCII case and refuse duplicates, so k1
    // and K1 cannot both be in Prefix. Master has no key and may repeat a DXCCPrefix.
    db.ExecuteScript(QStringLiteral(R"sql(
CREATE TABLE Master (
  DXCCPrefix TEXT(10), DXCCSearch TEXT(10), DXCCMap TEXT(10), DXCCSort INTEGER, CountryCode INTEGER,
  PrefixList TEXT, DXCCName TEXT(60), Location TEXT(60), Continent TEXT(2), CQZone INTEGER, ITUZone INTEGER,
  Iota TEXT(6), TimeZone REAL, Latitude REAL, Longitude REAL, StartDate TEXT(11), EndDate TEXT(11));
CREATE TABLE DXCC (
  DXCCPrefix TEXT(10) COLLATE NOCASE PRIMARY KEY, DXCCSearch TEXT(10), DXCCMap TEXT(10), CountryCode INTEGER,
  DXCCName TEXT(60), PrimeLocation TEXT(60), StartDate TEXT(11), EndDate TEXT(11));
CREATE TABLE Location (
  DXCCPrefix TEXT(10), Location TEXT(60) COLLATE NOCASE PRIMARY KEY, Continent TEXT(2), CQZone INTEGER,
  ITUZone INTEGER, Iota TEXT(6), TimeZone REAL, Latitude REAL, Longitude REAL);
CREATE TABLE Prefix (
  DXCCPrefix TEXT(10), Location TEXT(60), Prefix TEXT(20) COLLATE NOCASE PRIMARY KEY, MasterRecord INTEGER);
CREATE TABLE Settings (Name TEXT(50) COLLATE NOCASE PRIMARY KEY, Value TEXT(255));
)sql"));
    // Opened only after the script, which creates the table. Each row needs its own AddNew and
    // Update pair.
    auto settings = db.OpenTable(QStringLiteral("Settings"));
    settings->AddNew();
    settings->SetField(QStringLiteral("Name"), QStringLiteral("version"));
    settings->SetField(QStringLiteral("Value"), version);
    settings->Update();
    settings->AddNew();
    settings->SetField(QStringLiteral("Name"), QStringLiteral("modified"));
    settings->SetField(QStringLiteral("Value"), QStringLiteral("N"));
    settings->Update();
}

// Unlike CreateDXCCSchema, leaves its Settings table empty.
void CreateLotWSchema(Platform::Database& db) {
    db.ExecuteScript(QStringLiteral(R"sql(
CREATE TABLE Callsigns (Callsign TEXT(20) COLLATE NOCASE PRIMARY KEY);
CREATE TABLE Settings (Name TEXT(50) COLLATE NOCASE PRIMARY KEY, Value TEXT(255));
)sql"));
}

}  // namespace DXCCdataModule
