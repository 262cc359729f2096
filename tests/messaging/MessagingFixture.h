#pragma once
// A temp home with an error log, the main window (not loaded) and the
// command server's window loaded, reset between tests.
#include "TempHome.h"
#include "app/wiring/WindowOwner.h"
#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/ADIF.h"
#include "messaging/DDEClient.h"
#include "messaging/DDECommon.h"
#include "messaging/DDEServer.h"
#include "messaging/DDEServerModule.h"
#include "platform/Bus.h"
#include "platform/RepeatLimiter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class MessagingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Common::ResetWindowServicesForTests();  // the load order starts with this test's windows
        Common::Initialize();
        Common::SetDebug(true);
        Platform::Bus::SetTimeoutMs(2000);
        DDECommon::ResetForTests();
        DDEServerModule::ResetForTests();
        DDEClientModule::ResetForTests();
        ADIF::ResetForTests();
        DDEServerModule::TestSeams() = DDEServerModule::ForTests{};
        main = std::make_unique<TarvelMain>();
        Wiring::WireMainWindow(*main);
        DDEServerModule::LoadServer();
    }
    void TearDown() override {
        Platform::PeerInputLimiter().Flush();  // no window left open for the next test
        // Every window a test loaded goes with its home, the bus windows first.
        Wiring::WindowOwner().UnloadAll();
        main.reset();
        Common::SetDebug(false);
    }
    QString errorLog() const {
        QFile f(Common::ErrorLogPathname());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int count(const QString& needle) const { return int(errorLog().count(needle)); }
    static void spin(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TempHome home;
    std::unique_ptr<TarvelMain> main;
};
