/*
 * Gives each rotator test a fresh environment in SetUp and takes it apart in TearDown, so no
 * settings, hooks or message recorder carry over. A test stores extra settings, starts the rotator
 * (often through startEnabled), then works the controls from config() or calls TarvelModule
 * directly. Results are read from pty for the bytes sent, boxes for the messages shown, and
 * errorLog() for the log. Settings for the start-up must be stored before InitializeRotor runs.
 */
#pragma once
// A temp home, the main window (not loaded), the configuration window,
// rotator control wired as the program wires it, and a pseudo-terminal
// behind port 1.
#include "PtyPeer.h"
#include "TempHome.h"

#include "app/wiring/Wiring.h"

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

// GoogleTest finds these by argument type, so they stay in the global namespace beside Qt's types.
// Byte arrays print as hex because rotator commands hold control bytes such as 0D.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toHex(' ').toStdString() << '"'; }

class RotorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        Platform::SettingsStore::DropCache();
        Common::Initialize();
        Platform::Bus::SetTimeoutMs(2000);
        TarvelConfig::ResetHooksForTests();
        Wiring::WireRotator();
        TarvelModule::ResetRotorForTests();
        // The recorder captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        Platform::MessageSink::SetRecorderForTests([this](const QString& text, const QString& title) {
            boxes << text;
            boxTitles << title;
        });
        main = std::make_unique<TarvelMain>();
        store(QStringLiteral("RotorPortDevice1"), pty.Path());
    }
    void TearDown() override {
        // The rotator is reset first, while the configuration and main windows still exist.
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
        // The marker tells a key that was never written from one stored as empty text.
        return Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Rotor"), key, QStringLiteral("<absent>"));
    }
    // Stored settings for an enabled model on port 1, then the rotator's start-up.
    void startEnabled(int model, int port = 1) {
        store(QStringLiteral("RotorEnable"), QStringLiteral("1"));
        store(QStringLiteral("RotorModel"), QString::number(model));
        store(QStringLiteral("RotorPort"), QString::number(port));
        TarvelModule::InitializeRotor();
    }
    TarvelConfig* config() const { return TarvelConfig::Load(); }
    const TarvelMainControls& controls() const { return main->controls(); }
    bool enabledBox() const { return config()->RotorEnableCheckbox->isChecked(); }
    // A log that cannot be opened reads as empty text.
    QString errorLog() const {
        QFile f(Common::ErrorLogPathname());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static void spin(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    TempHome home;
    PtyPeer pty;
    std::unique_ptr<TarvelMain> main;
    QStringList boxes, boxTitles;
};
