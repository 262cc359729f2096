#pragma once
// The world-map fixture with a main window (its progress grid and entity
// boxes), the seed reference database as a cursor group, and log databases
// written by the fixture builder into the temporary home.
#include "ProgressLogFixture.h"
#include "WorldMapFixture.h"

#include "mainwindow/TarvelMain.h"
#include "platform/Recordset.h"
#include "reference/DXCCRecordsets.h"
#include "reference/ReferenceHooks.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/StatusString.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QTableWidget>

class AwardProgressTest : public WorldMapTest {
protected:
    void SetUp() override {
        WorldMapTest::SetUp();
        ASSERT_TRUE(home_->copySeedDatabase()) << "the seed DXCC.mdb is not built";
        seedPath = home_->programFolder() + QStringLiteral("/Databases/DXCC.mdb");
        seed = Platform::Database::Open(seedPath, Platform::Database::Mode::ReadOnly);
        group.EntityRecordset = seed->OpenTable(QStringLiteral("DXCC"));
        group.EntityRecordset->SetIndex(QStringLiteral("PrimaryKey"));
        group.LocationRecordset = seed->OpenTable(QStringLiteral("Location"));
        group.LocationRecordset->SetIndex(QStringLiteral("PrimaryKey"));
        group.PrefixRecordset = seed->OpenTable(QStringLiteral("Prefix"));
        TarvelModule::ResetProgressLogForTests();
        TarvelModule::InitializeLoggedQSOTables();
        ProgressTableDefinitions::Initialize();
        window = std::make_unique<TarvelMain>();
        config();
        TarvelModule::InitializeProgressGrid();
        logs = home_->root() + QStringLiteral("/logs");
        QDir().mkpath(logs);
    }
    void TearDown() override {
        TarvelModule::ResetProgressLogForTests();
        TarvelModule::InitializeLoggedQSOTables();
        group = {};
        seed.reset();
        // The windows first, then the main window whose calls they were given.
        DXEarth::Unload();
        TarvelConfig::Unload();
        window.reset();
        TarvelModule::GetGeodesyHooks() = TarvelModule::GeodesyHooks{};
        Reference::ResetHooks();
        WorldMapTest::TearDown();
    }

    // A log of the given rows under logs/name; its path.
    QString writeLog(const QString& name, const std::vector<ProgressRowFixture>& rows,
                     const ProgressLogShape& shape = {}) {
        const QString path = logs + QLatin1Char('/') + name;
        QString error;
        EXPECT_TRUE(WriteProgressLog(path, rows, shape, &error)) << error.toStdString();
        return path;
    }
    static ProgressRowFixture row(const QString& code, const QString& prefix, const QString& status, bool valid = true) {
        ProgressRowFixture r;
        r.countryCode = code;
        r.prefix = prefix;
        r.bandModes = status;
        r.valid = valid;
        return r;
    }
    // The main window shows this entity, as the entity display leaves it.
    void showEntity(const QString& prefix, const QString& code) {
        QComboBox* list = window->controls().DXCC;
        const QSignalBlocker quiet(list);  // no lookup: the reference tables are not the main window's here
        if (list->findText(prefix) < 0) list->addItem(prefix);
        list->setCurrentText(prefix);
        window->controls().DXCCID->setText(code);
    }
    void setGoals(const QMap<QString, QString>& values) {
        QFile f(home_->configFolder() + QStringLiteral("/Corvath.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "[Award]\n";
        for (auto it = values.begin(); it != values.end(); ++it) text += (it.key() + "=" + it.value() + "\n").toUtf8();
        f.write(text);
        f.close();
        Platform::SettingsStore::DropCache();
        TarvelModule::LoadAwardGoals();
    }
    // Every goal off but the ones named.
    void onlyGoals(const QStringList& on) {
        QMap<QString, QString> v;
        for (const char* k : {"160M", "80M", "40M", "30M", "20M", "17M", "15M", "12M", "10M", "6M", "2M", "Phone",
                              "CW", "RTTY", "PSK31"})
            v[QStringLiteral("Award") + k] = on.contains(QString::fromLatin1(k)) ? "1" : "0";
        setGoals(v);
    }
    QTableWidget* grid() { return window->controls().ProgressGrid; }
    QString cellText(int r, int c) { return grid()->item(r, c) ? grid()->item(r, c)->text() : QString(); }
    bool white(int r, int c) { return grid()->item(r, c)->background().color() == QColor(Qt::white); }
    QColor textColor(int r, int c) { return grid()->item(r, c)->foreground().color(); }
    // Grid row of a mode column, grid column of a band column.
    static int rowOf(int mode) { return mode - 13; }
    static int colOf(int band) { return band - 2; }

    QString seedPath;
    QString logs;
    std::shared_ptr<Platform::Database> seed;
    DXCCRecordsets group;
    std::unique_ptr<TarvelMain> window;
};
