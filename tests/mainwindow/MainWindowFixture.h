#pragma once
// The real main window, started and ended by the program's own sequence on
// the real seed database in a temporary program folder; the main window's
// seams into later subsystems are left to each test.
#include "TempHome.h"
#include "app/Program.h"
#include "app/wiring/WindowOwner.h"
#include "app/wiring/Wiring.h"
#include "core/Common.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "platform/MessageSink.h"
#include "platform/RepeatLimiter.h"
#include "platform/SettingsStore.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Sends one key press (and its release) straight to a control.
inline void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Types text character by character, as the keyboard would.
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        const int key = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.unicode();
        PressKey(w, key, Qt::NoModifier, QString(ch));
    }
}

class MainWindowFixture : public ::testing::Test {
protected:
    // Settings to store before the start (section, key, value).
    virtual void BeforeStart() {}
    virtual bool WithDatabase() const { return true; }
    // More of the program's wiring, at each start.
    virtual void WireMore() {}

    void SetUp() override {
        if (WithDatabase()) {
            ASSERT_TRUE(home_.copySeedDatabase()) << "the seed DXCC.mdb is not built";
        }
        Platform::SettingsStore::DropCache();
        DXCCdataModule::ResetForTests();
        MainWindow::ResetHooks();
        Reference::ResetHooks();
        TarvelConfig::ResetHooksForTests();
        TarvelModule::ResetDisplayStateForTests();
        // The world map's box: these homes have no map pictures.
        Platform::MessageSink::SetRecorderForTests([this](const QString& text, const QString&) {
            if (!(text.startsWith(QLatin1String("Map ")) && text.endsWith(QLatin1String(" is missing")))) messages_ << text;
        });
        MainWindow::TestSeams().endProcess = [this](int code) { exitCodes_.push_back(code); };
        BeforeStart();
        start();
    }

    void TearDown() override {
        stop();
        Platform::MessageSink::SetRecorderForTests({});
    }

    // The program closed as the operator closes it and started again on the
    // same home: what the next start reads is what the close saved.
    void Restart() {
        stop();
        Platform::SettingsStore::DropCache();
        DXCCdataModule::ResetForTests();
        TarvelModule::ResetDisplayStateForTests();
        MainWindow::TestSeams().endProcess = [this](int code) { exitCodes_.push_back(code); };
        start();
    }

private:
    void start() {
        WireMore();
        window_ = std::make_unique<TarvelMain>();
        Wiring::WireMainWindow(*window_);
        Wiring::WireProgram(*window_);
        Program::Form_Load(*window_);
        // The start's own box: these homes have no IOTA database.
        messages_.removeIf([](const QString& m) { return m.startsWith(QLatin1String("the IOTA database is not present in ")); });
    }
    void stop() {
        // The counts of like lines go to this test's log, and the next test's
        // first line of a kind is written, not counted.
        Platform::PeerInputLimiter().Flush();
        if (window_) window_->Form_Unload();
        // As the program's window owner does once the shutdown has run: no
        // window a test loaded outlives its home.
        Wiring::WindowOwner().UnloadAll();
        window_.reset();
        // The database window goes with a deferred delete, which no later
        // event loop of a test need run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindow::ResetHooks();
        Reference::ResetHooks();
        TarvelConfig::ResetHooksForTests();
    }

protected:

    TarvelMainControls& c() { return window_->controls(); }

    void Store(const QString& section, const QString& key, const QString& value) {
        Platform::SettingsStore::Save(QStringLiteral("Tarvel"), section, key, value);
    }
    QString Stored(const QString& section, const QString& key) {
        Platform::SettingsStore::DropCache();
        return Platform::SettingsStore::Get(QStringLiteral("Tarvel"), section, key, QStringLiteral("<none>"));
    }
    QString ErrorLogText() const {
        QFile f(home_.programFolder() + QStringLiteral("/ErrorLog.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void LookUp(const QString& call, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        c().Prefix->clear();
        TypeText(c().Prefix, call);
        PressKey(c().Prefix, Qt::Key_Return, mods, QStringLiteral("\r"));
    }

    TempHome home_;
    std::unique_ptr<TarvelMain> window_;
    QStringList messages_;
    std::vector<int> exitCodes_;
};
