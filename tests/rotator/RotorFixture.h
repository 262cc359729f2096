#pragma once
// A temp home, the main window (not loaded), the configuration window, the
// Rotator Control tab joined to rotator control as the program's wiring
// joins them, and a pseudo-terminal behind port 1.
#include "PtyPeer.h"
#include "TempHome.h"

#include "core/Common.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/DDEClient.h"
#include "platform/Bus.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "rotator/RotorComm.h"
#include "rotator/RotorControl.h"
#include "settings/RotorTabSeams.h"
#include "settings/TarvelConfig.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toHex(' ').toStdString() << '"'; }

// The tab's handlers to the rotator procedures, as src/app/wiring does it.
inline void JoinRotorTab() {
    RotorTab::Seams& s = RotorTab::GetSeams();
    s.ignoreRotorControls = [] { return TarvelModule::IgnoreRotorControls(); };
    s.openRotorPort = [] { TarvelModule::OpenRotorPort(); };
    s.closeRotorPort = [] { TarvelModule::CloseRotorPort(); };
    s.setAntPath = [](int h, int p, bool show) { TarvelModule::SetAntPath(h, p, show); };
    s.setRotorModel = [](int m) { TarvelModule::SetRotorModel(m); };
    s.setRotorPort = [](int p) { TarvelModule::SetRotorPort(p); };
    s.setRotorPortSpeed = [](int i) { TarvelModule::SetRotorPortSpeed(i); };
    s.setRotorPortParity = [](int i) { TarvelModule::SetRotorPortParity(i); };
    s.setRotorPortWordlen = [](int i) { TarvelModule::SetRotorPortWordlen(i); };
    s.setRotorPortStopbits = [](int i) { TarvelModule::SetRotorPortStopbits(i); };
    s.updateRotorPortSettings = [] { TarvelModule::UpdateRotorPortSettings(); };
    s.setRotorSpeed = [](int v) { TarvelModule::SetRotorSpeed(v); };
    s.setHygainRotorOptions = [] { TarvelModule::SetHygainRotorOptions(); };
}

class RotorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        Platform::SettingsStore::DropCache();
        Common::Initialize();
        Platform::Bus::SetTimeoutMs(2000);
        TarvelConfig::ResetHooksForTests();
        TarvelConfig::GetHooks().rotorKeysOwnedElsewhere = true;
        JoinRotorTab();
        MainWindow::GetHooks().issueDelayedRotorCommand = [] { TarvelModule::IssueDelayedRotorCommand(); };
        TarvelModule::ResetRotorForTests();
        Platform::MessageSink::SetRecorderForTests([this](const QString& text, const QString& title) {
            boxes << text;
            boxTitles << title;
        });
        main = std::make_unique<TarvelMain>();
        store(QStringLiteral("RotorPortDevice1"), pty.Path());
    }
    void TearDown() override {
        TarvelModule::ResetRotorForTests();
        DDEClient::Unload();
        TarvelConfig::Unload();
        main.reset();
        Platform::MessageSink::SetRecorderForTests(nullptr);
        TarvelConfig::ResetHooksForTests();
        MainWindow::ResetHooks();
        Platform::SettingsStore::DropCache();
    }

    static void store(const QString& key, const QString& value) {
        Platform::SettingsStore::Save(QStringLiteral("Tarvel"), QStringLiteral("Rotor"), key, value);
    }
    static QString stored(const QString& key) {
        return Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Rotor"), key, QStringLiteral("<absent>"));
    }
    // Stored settings for an enabled model on port 1, then the rotator's start-up.
    void startEnabled(int model, int port = 1) {
        store(QStringLiteral("RotorEnable"), QStringLiteral("1"));
        store(QStringLiteral("RotorModel"), QString::number(model));
        store(QStringLiteral("RotorPort"), QString::number(port));
        TarvelModule::InitializeRotor();
    }
    TarvelConfig* config() const { return TarvelConfig::Instance(); }
    const TarvelMainControls& controls() const { return main->controls(); }
    bool enabledBox() const { return config()->RotorEnableCheckbox->isChecked(); }
    QString errorLog() const {
        QFile f(Common::ErrorLogPathname());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static void spin(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TempHome home;
    PtyPeer pty;
    std::unique_ptr<TarvelMain> main;
    QStringList boxes, boxTitles;
};
