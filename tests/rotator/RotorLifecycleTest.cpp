// The rotator's start-up, the Enabled box, port and parameter changes, a
// port that goes away, stored values it cannot use, and the two outside
// rotator programs reached over the bus.
#include "RotorFixture.h"
#include "WaitFor.h"

#include <QProcess>
#include <termios.h>
#include <cerrno>
#include <cstring>

namespace {

class RotorLifecycleTest : public RotorFixture {
protected:
    // Find() returns null once TerminateRotor has run, so the pointer is tested before the port is
    // asked.
    bool portOpen() const { return RotorComm::Find() && RotorComm::Find()->PortOpened(); }
    // Both buttons must be enabled for true, so EXPECT_FALSE passes even if just one is disabled;
    // the tests use it as a single on/off state.
    bool rotateButtons() const { return controls().ShortCmd->isEnabled() && controls().LongCmd->isEnabled(); }
};

// Only the device of port 1 is stored beforehand; every other value checked here has to come from
// start-up itself.
TEST_F(RotorLifecycleTest, FirstStartWritesTheDefaultsAndShowsTheDevices) {
    Platform::SettingsStore::Save(QStringLiteral("Tarvel"), QStringLiteral("Rotor"), QStringLiteral("RotorPortDevice1"),
                                  pty.Path());
    TarvelModule::InitializeRotor();
    // The port parameters are stored as button numbers, not as their values: speed 1, parity 0,
    // word length 4 and stop bits 0 together make the text "9600,N,8,1" checked below.
    const std::pair<const char*, const char*> defaults[] = {
        {"RotorEnable", "0"},     {"RotorModel", "0"},       {"RotorOffset", "0"},     {"RotorSpeed", "2"},
        {"HygainEndpoint", "0"},  {"HygainOvershoot", "0"},  {"HygainUnstick", "0"},   {"RotorPort", "0"},
        {"RotorPortSpeed", "1"},  {"RotorPortParity", "0"},  {"RotorPortWordlen", "4"}, {"RotorPortStopbits", "0"},
    };
    for (const auto& [key, value] : defaults) EXPECT_EQ(stored(QLatin1String(key)), QLatin1String(value)) << key;
    EXPECT_FALSE(enabledBox());
    EXPECT_FALSE(rotateButtons());
    EXPECT_FALSE(TarvelModule::IgnoreRotorControls());
    EXPECT_EQ(TarvelModule::GetRotorState().RotorPortSettings, QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(config()->RotorPortButton[1]->text(), pty.Path());
    // The first and last port of each default range are checked: 2 to 8 give ttyUSB1 to ttyUSB7, 9
    // to 12 give ttyACM0 to ttyACM3, and 13 to 16 give ttyS0 to ttyS3.
    EXPECT_EQ(config()->RotorPortButton[2]->text(), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(config()->RotorPortButton[8]->text(), QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(config()->RotorPortButton[9]->text(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(config()->RotorPortButton[12]->text(), QStringLiteral("/dev/ttyACM3"));
    EXPECT_EQ(config()->RotorPortButton[13]->text(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(config()->RotorPortButton[16]->text(), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(config()->RotorPortButton[0]->text(), QStringLiteral("None"));
    EXPECT_TRUE(config()->RotorPortButton[0]->isChecked());
    // With no band stored, each box from 0 to 16 starts checked, so automatic rotation is allowed
    // until the operator turns a band off.
    for (int n = 0; n <= 16; ++n) EXPECT_TRUE(config()->RotateBand[size_t(n)]->isChecked()) << n;
    EXPECT_TRUE(controls().RotorHeading->isHidden());
    EXPECT_TRUE(boxes.isEmpty());
}

// RotorEnable is not stored, so start-up takes it as 0: the model and port are known but the port
// stays closed until the box is clicked.
TEST_F(RotorLifecycleTest, TheEnabledBoxOpensAndClosesThePort) {
    store(QStringLiteral("RotorModel"), QStringLiteral("3"));
    store(QStringLiteral("RotorPort"), QStringLiteral("1"));
    TarvelModule::InitializeRotor();
    EXPECT_FALSE(portOpen());
    // Model 3 takes speed commands but has no Hygain options, so just one of the two frames shows.
    EXPECT_FALSE(config()->RotorSpeedFrame->isHidden());
    EXPECT_TRUE(config()->HygainOptionsFrame->isHidden());

    config()->RotorEnableCheckbox->setChecked(true);  // the operator's click
    EXPECT_TRUE(portOpen());
    EXPECT_TRUE(enabledBox());
    EXPECT_TRUE(rotateButtons());
    // No speed was stored, so start-up's default of 2 applies, which model 3 sends as X4.
    EXPECT_EQ(pty.Take(), "X4\r");  // the stored speed, fast
    EXPECT_FALSE(controls().RotorHeading->isHidden());
    // Enabling shows the indicator, but it stays blank until a rotation is made.
    EXPECT_EQ(controls().RotorHeading->text(), QString());
    EXPECT_EQ(controls().AntPathlabel->text(), QString());
    TarvelModule::MoveRotor(90);
    EXPECT_EQ(pty.Take(), "S\rM090\r");

    config()->RotorEnableCheckbox->setChecked(false);
    EXPECT_FALSE(portOpen());
    EXPECT_FALSE(rotateButtons());
    EXPECT_TRUE(controls().RotorHeading->isHidden());
    EXPECT_TRUE(controls().AntPathlabel->isHidden());
    EXPECT_EQ(controls().AntPath->text(), QStringLiteral("0"));
    // The same call that reached the line above must now leave it silent.
    TarvelModule::MoveRotor(90);
    EXPECT_EQ(pty.Take(), QByteArray());

    TarvelModule::TerminateRotor();
    EXPECT_EQ(stored(QStringLiteral("RotorEnable")), QStringLiteral("0"));
    // Ending the rotator also drops the port object, so Find() has nothing to return.
    EXPECT_EQ(RotorComm::Find(), nullptr);
}

// Two ways for the Enabled click to fail: port None, and a port whose device does not exist. Each
// gives one message and clears the box again.
TEST_F(RotorLifecycleTest, NoPortOrAMissingDeviceLeavesTheRotatorDisabled) {
    store(QStringLiteral("RotorModel"), QStringLiteral("3"));
    TarvelModule::InitializeRotor();
    config()->RotorEnableCheckbox->setChecked(true);
    // RotorPort was not stored, so it defaults to 0, which is None.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("No Rotor Port selected")});
    EXPECT_EQ(boxTitles, QStringList{QStringLiteral("Tarvel")});
    EXPECT_FALSE(enabledBox());
    EXPECT_FALSE(rotateButtons());
    EXPECT_TRUE(controls().RotorHeading->isHidden());

    boxes.clear();
    // Stored after start-up, yet the message below names it: the device name is looked up again
    // later and not just at InitializeRotor.
    store(QStringLiteral("RotorPortDevice3"), QStringLiteral("/dev/ttyUSB-unplugged"));
    config()->RotorPortButton[3]->setChecked(true);
    config()->RotorEnableCheckbox->setChecked(true);
    // A single entry also shows that choosing the port while disabled reported nothing; the
    // attempt to open it came with the Enabled click.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Unable to open Com3: /dev/ttyUSB-unplugged: ") +
                                 QString::fromLocal8Bit(std::strerror(ENOENT))});
    EXPECT_FALSE(enabledBox());
    EXPECT_FALSE(portOpen());
    EXPECT_FALSE(rotateButtons());
}

TEST_F(RotorLifecycleTest, APortOrParameterChangeWhileEnabledReopensTheLink) {
    PtyPeer second;
    store(QStringLiteral("RotorPortDevice2"), second.Path());
    startEnabled(3);
    ASSERT_TRUE(portOpen());
    // Takes the bytes of the first opening off the line, so that later checks see just what
    // follows.
    pty.Take();

    config()->RotorPortButton[2]->setChecked(true);
    EXPECT_TRUE(portOpen());
    // The speed command belongs to the opening, so its arrival on the second terminal shows that
    // the link was opened there.
    EXPECT_EQ(second.Take(), "X4\r");
    TarvelModule::MoveRotor(10);
    EXPECT_EQ(second.Take(), "S\rM010\r");
    EXPECT_EQ(pty.Take(), QByteArray());  // the first port is closed

    config()->RotorPortSpeedButton[2]->setChecked(true);  // 4800
    EXPECT_EQ(TarvelModule::GetRotorState().RotorPortSettings, QStringLiteral("4800,N,8,1"));
    EXPECT_EQ(second.Take(), "X4\r");  // reopened: the speed command again
    // The device runs at the new speed.
    const int fd = ::open(second.Path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    // The line settings belong to the terminal and not to one descriptor, so a second descriptor
    // reads what the rotator port has set. If the open failed, fd is -1 and this assertion stops
    // the test.
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B4800));

    // While disabled a parameter only rebuilds the text.
    config()->RotorEnableCheckbox->setChecked(false);
    // Parity button 1 is Even, so the text changes from "4800,N,8,1" to "4800,E,8,1" with the port
    // left closed.
    config()->RotorPortParityButton[1]->setChecked(true);
    EXPECT_EQ(TarvelModule::GetRotorState().RotorPortSettings, QStringLiteral("4800,E,8,1"));
    EXPECT_FALSE(portOpen());
    TarvelModule::TerminateRotor();
    // What is saved is the button number: speed "2" is the 4800 choice, not a rate.
    EXPECT_EQ(stored(QStringLiteral("RotorPort")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("RotorPortSpeed")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("RotorPortParity")), QStringLiteral("1"));
}

TEST_F(RotorLifecycleTest, SettingsThePortCannotRunAreKeptAndLeaveThePortClosed) {
    // 4800, Even, 7 bits, 1.5 stop bits: the UART makes 1.5 only at 5 bits.
    store(QStringLiteral("RotorPortSpeed"), QStringLiteral("2"));
    store(QStringLiteral("RotorPortParity"), QStringLiteral("1"));
    store(QStringLiteral("RotorPortWordlen"), QStringLiteral("3"));
    store(QStringLiteral("RotorPortStopbits"), QStringLiteral("1"));
    startEnabled(3);
    // The message gives the whole setting, the rule it breaks and the outcome. It is compared in
    // full here and again after the second try.
    const QString text = QStringLiteral("The rotor port cannot use 4800,E,7,1.5 (1.5 stop bits need 5 data bits, not 7); "
                                        "the port stays closed");
    EXPECT_EQ(boxes, QStringList{text});
    // The refusal goes to the log as well as to the message box, and only once for one start-up.
    EXPECT_EQ(errorLog().count(text), 1) << errorLog().toStdString();
    EXPECT_EQ(TarvelModule::GetRotorState().RotorPortSettings, QStringLiteral("4800,E,7,1.5"));
    // The stored choices stay selected although they were refused, so the operator sees which one
    // to change; falling back to defaults would hide the cause.
    EXPECT_TRUE(config()->RotorPortSpeedButton[2]->isChecked());
    EXPECT_TRUE(config()->RotorPortParityButton[1]->isChecked());
    EXPECT_TRUE(config()->RotorPortWordlenButton[3]->isChecked());
    EXPECT_TRUE(config()->RotorPortStopbitsButton[1]->isChecked());
    EXPECT_FALSE(portOpen());
    EXPECT_FALSE(enabledBox());
    EXPECT_FALSE(rotateButtons());
    EXPECT_TRUE(controls().RotorHeading->isHidden());
    TarvelModule::MoveRotor(90);
    EXPECT_EQ(pty.Take(), QByteArray());  // not one byte at a speed the controller does not run

    // The box tried again: the same report, still closed.
    boxes.clear();
    config()->RotorEnableCheckbox->setChecked(true);
    EXPECT_EQ(boxes, QStringList{text});
    EXPECT_FALSE(portOpen());
    EXPECT_FALSE(enabledBox());

    // Mended by the operator: 5 data bits make 1.5 stop bits, and the box opens the port.
    boxes.clear();
    // The buttons used here stand for their number plus 4 data bits: 3 gave 7 above, and 1 gives
    // 5.
    config()->RotorPortWordlenButton[1]->setChecked(true);
    EXPECT_EQ(TarvelModule::GetRotorState().RotorPortSettings, QStringLiteral("4800,E,5,1.5"));
    // Changing a parameter while disabled does not try the port, so there is nothing to report
    // until the box is clicked.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    config()->RotorEnableCheckbox->setChecked(true);
    EXPECT_TRUE(portOpen());
    EXPECT_EQ(pty.Take(), "X4\r");
    TarvelModule::TerminateRotor();
    // The mended set is saved: word length is now 1, and the other three are as they were stored
    // at the beginning.
    EXPECT_EQ(stored(QStringLiteral("RotorPortSpeed")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("RotorPortParity")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("RotorPortWordlen")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("RotorPortStopbits")), QStringLiteral("1"));
}

TEST_F(RotorLifecycleTest, AFailedReopenHidesTheAntennaIndicator) {
    // Fills the indicator before each failure, so that finding it hidden afterwards is due to the
    // failed reopen. A failed ASSERT inside the lambda leaves the lambda only, and the test goes
    // on.
    const auto showIndicator = [&] {
        TarvelModule::SetAntPath(212, 2, true);
        ASSERT_FALSE(controls().RotorHeading->isHidden());
        ASSERT_EQ(controls().RotorHeading->text(), QStringLiteral("212"));
        ASSERT_EQ(controls().AntPathlabel->text(), QStringLiteral("LP"));
    };
    startEnabled(3);
    ASSERT_TRUE(portOpen());
    pty.Take();
    showIndicator();
    // Chosen by hand while enabled: 1.5 stop bits with 8 data bits.
    config()->RotorPortStopbitsButton[1]->setChecked(true);
    // An assertion and not an expectation, because the next line reads boxes[0].
    ASSERT_EQ(boxes.size(), 1);
    // Just the beginning is compared; the full wording is covered by the test of stored settings
    // above.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The rotor port cannot use 9600,N,8,1.5"))) << boxes[0].toStdString();
    EXPECT_TRUE(config()->RotorPortStopbitsButton[1]->isChecked());
    EXPECT_FALSE(portOpen());
    EXPECT_FALSE(enabledBox());
    EXPECT_FALSE(rotateButtons());
    EXPECT_TRUE(controls().RotorHeading->isHidden());
    EXPECT_TRUE(controls().AntPathlabel->isHidden());
    // The opening bytes were taken earlier, so an empty line means the refused reopen sent
    // nothing.
    EXPECT_EQ(pty.Take(), QByteArray());

    // While disabled a choice the port can run is taken without a word.
    boxes.clear();
    config()->RotorPortStopbitsButton[0]->setChecked(true);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    config()->RotorEnableCheckbox->setChecked(true);
    ASSERT_TRUE(portOpen());
    pty.Take();

    // A port change to a device that is not there.
    showIndicator();
    store(QStringLiteral("RotorPortDevice3"), QStringLiteral("/dev/ttyUSB-unplugged"));
    // The rotator is enabled, so the port choice alone starts the reopen and no click on the
    // Enabled box is needed.
    config()->RotorPortButton[3]->setChecked(true);
    // The system's own words, in the operator's language.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Unable to open Com3: /dev/ttyUSB-unplugged: ") +
                                 QString::fromLocal8Bit(std::strerror(ENOENT))});
    EXPECT_FALSE(enabledBox());
    EXPECT_TRUE(controls().RotorHeading->isHidden());
    EXPECT_TRUE(controls().AntPathlabel->isHidden());
}

TEST_F(RotorLifecycleTest, ABadStoredValueReadsAsItsDefaultAndIsReported) {
    // Each value is bad in its own way: 13 is outside the model range, "abc" is no number, and
    // "yes" and "2" are neither 0 nor 1. RotorBand6 holds a good value and must survive among
    // them.
    store(QStringLiteral("RotorModel"), QStringLiteral("13"));
    store(QStringLiteral("RotorPort"), QStringLiteral("abc"));
    store(QStringLiteral("RotorEnable"), QStringLiteral("yes"));
    store(QStringLiteral("RotorBand5"), QStringLiteral("2"));
    store(QStringLiteral("RotorBand6"), QStringLiteral("0"));
    TarvelModule::InitializeRotor();
    const QString log = errorLog();
    for (const char* key : {"Rotor\\RotorModel", "Rotor\\RotorPort", "Rotor\\RotorEnable", "Rotor\\RotorBand5"})
        EXPECT_TRUE(log.contains(QStringLiteral("TarvelModule.InitializeRotor, key = ") + QLatin1String(key))) << key;
    EXPECT_FALSE(log.contains(QStringLiteral("state ="))) << log.toStdString();  // start-up ran to its end
    EXPECT_EQ(TarvelModule::GetRotorState().RotorModel, 0);
    EXPECT_EQ(TarvelModule::GetRotorState().RotorPort, 0);
    EXPECT_FALSE(enabledBox());
    // The default for a band is enabled, so the unusable "2" reads as checked.
    EXPECT_TRUE(config()->RotateBand[5]->isChecked());
    EXPECT_FALSE(config()->RotateBand[6]->isChecked());  // the keys after a bad one still load
    // The default also replaces the bad text in the store, so the next start does not meet it
    // again.
    EXPECT_EQ(stored(QStringLiteral("RotorModel")), QStringLiteral("0"));
}

TEST_F(RotorLifecycleTest, APortThatVanishesIsClosedLoggedAndReopenedByTheBox) {
    startEnabled(3);
    ASSERT_TRUE(portOpen());
    // Kept for the log line below, which must name the device that was lost.
    const QString device = pty.Path();
    pty.HangUp();
    // The loss is noticed while events are handled, not inside HangUp(), so the test has to wait
    // for it.
    EXPECT_TRUE(WaitFor([&] { return !portOpen(); }));
    EXPECT_FALSE(enabledBox());
    EXPECT_FALSE(rotateButtons());
    EXPECT_TRUE(controls().RotorHeading->isHidden());
    const QString line = QStringLiteral("Rotor port Com1 (%1) closed: %2; rotator control disabled")
                             .arg(device, QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(errorLog().count(line), 1) << errorLog().toStdString();
    // A lost port is written to the log without a message box, unlike a port that fails to open on
    // a click.
    EXPECT_TRUE(boxes.isEmpty());

    // The adapter is back (under another name): the box opens it again.
    PtyPeer back;
    // Port 1 stays selected and only its device name changes; the click must open the new name,
    // not the one used before.
    store(QStringLiteral("RotorPortDevice1"), back.Path());
    config()->RotorEnableCheckbox->setChecked(true);
    EXPECT_TRUE(portOpen());
    EXPECT_EQ(back.Take(), "X4\r");
    TarvelModule::MoveRotor(33);
    EXPECT_EQ(back.Take(), "S\rM033\r");
}

TEST_F(RotorLifecycleTest, ModelChoicesSetTheFramesAndThePort) {
    startEnabled(3);
    ASSERT_TRUE(portOpen());
    // Model 1 has Hygain options and no speed commands, so the two frames change places.
    config()->RotorModelButton[1]->setChecked(true);
    EXPECT_FALSE(config()->HygainOptionsFrame->isHidden());
    EXPECT_TRUE(config()->RotorSpeedFrame->isHidden());
    EXPECT_TRUE(portOpen());  // the model alone does not reopen a serial link

    config()->RotorModelButton[10]->setChecked(true);  // LP-Rotor: no serial port
    // Choosing a model without a serial port moves the port choice to None and closes the link,
    // yet the rotator stays enabled, since this model is reached over the bus.
    EXPECT_TRUE(config()->RotorPortButton[0]->isChecked());
    EXPECT_TRUE(config()->RotorInterfaceFrame->isHidden());
    EXPECT_FALSE(portOpen());
    EXPECT_TRUE(enabledBox());
    EXPECT_TRUE(rotateButtons());

    // Port 1 is not restored when a serial model comes back, so there is nothing to open and the
    // rotator is disabled. No message appears here, whereas a click on the Enabled box with port
    // None does give one.
    config()->RotorModelButton[3]->setChecked(true);  // serial again, port None
    EXPECT_FALSE(config()->RotorInterfaceFrame->isHidden());
    EXPECT_FALSE(enabledBox());
    EXPECT_FALSE(rotateButtons());
    EXPECT_TRUE(boxes.isEmpty());
}

// An outside rotator program played by "ostrin-dde serve".
class RotorProgramTest : public RotorLifecycleTest {
protected:
    void serve(const QString& app) {
        // Error output joins the normal output, so a failing waitLine shows both.
        peer.setProcessChannelMode(QProcess::MergedChannels);
        peer.start(QStringLiteral(TARVEL_OUTPUT_DIR "/ostrin-dde"), {QStringLiteral("serve"), app, QStringLiteral("RCI")});
        ASSERT_TRUE(peer.waitForStarted(5000));
        // The serving line must be seen before a test sends commands; until then the program may
        // not be reachable on the bus.
        ASSERT_TRUE(waitLine(QStringLiteral("SERVING ") + app + QStringLiteral(" RCI")));
    }
    // Waits up to five seconds for a whole line equal to the given text. Output is gathered in
    // heard and never cleared, so a line that arrives in pieces is joined, and a line heard
    // earlier matches at once.
    bool waitLine(const QString& line) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            peer.waitForReadyRead(50);
            heard += QString::fromUtf8(peer.readAll());
            if (heard.split(QLatin1Char('\n')).contains(line)) return true;
            // Lets this process handle its own events between reads, since waitForReadyRead waits
            // for the other program alone.
            QCoreApplication::processEvents();
        }
        ADD_FAILURE() << "no line '" << line.toStdString() << "' in:\n" << heard.toStdString();
        return false;
    }
    // Stops the other program before the base class takes down the rotator and the windows. An
    // override must still call the base TearDown, or the recorder and hooks would stay in place.
    void TearDown() override {
        if (peer.state() != QProcess::NotRunning) {
            peer.terminate();
            peer.waitForFinished(3000);
        }
        RotorLifecycleTest::TearDown();
    }
    QProcess peer;
    QString heard;
};

TEST_F(RotorProgramTest, ARSWINIsPokedWithTheAzimuthAndTheStop) {
    serve(QStringLiteral("ARSWIN"));
    // Model 4 is reached over the bus, so it can be enabled with port 0, where a serial model
    // would be refused.
    startEnabled(4, 0);
    EXPECT_TRUE(enabledBox());
    EXPECT_TRUE(rotateButtons());
    EXPECT_FALSE(portOpen());
    config()->RotorOffset->setText(QStringLiteral("-10"));
    TarvelModule::MoveRotor(5);
    // Heading 5 with offset -10 is -5, which wraps to 355 before it is sent.
    EXPECT_TRUE(waitLine(QStringLiteral("POKE AZIMUTH GA:355")));
    TarvelModule::StopRotor();
    EXPECT_TRUE(waitLine(QStringLiteral("POKE AZIMUTH AR:0")));
    // The last command also remains as the text of the DDEARSWIN control.
    EXPECT_EQ(DDEClient::Load()->DDEARSWIN->text(), QStringLiteral("AR:0"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

    config()->RotorEnableCheckbox->setChecked(false);
    TarvelModule::MoveRotor(90);
    spin(200);
    heard += QString::fromUtf8(peer.readAll());
    EXPECT_FALSE(heard.contains(QStringLiteral("GA:90")));
}

TEST_F(RotorProgramTest, AProgramThatIsNotRunningIsReportedAtEachCommand) {
    // Having a different program on the bus shows that commands for LP-Rotor are not delivered to
    // whichever one is running.
    serve(QStringLiteral("ARSWIN"));  // the other one runs; LP-Rotor does not
    startEnabled(10, 0);
    TarvelModule::MoveRotor(45);
    TarvelModule::StopRotor();
    // The move and the stop each give their own message, so the same text appears twice.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("LP-Rotor did not respond"), QStringLiteral("LP-Rotor did not respond")}));
    EXPECT_EQ(boxTitles.value(0), QStringLiteral("Tarvel"));
    EXPECT_FALSE(DDEClient::Load()->LinkOf(QStringLiteral("DDELPRotor"))->IsOpen());
    // There is no line to wait for when a poke must not come, so events run for a fixed time and
    // the output is read afterwards.
    spin(100);
    heard += QString::fromUtf8(peer.readAll());
    EXPECT_FALSE(heard.contains(QStringLiteral("POKE")));
}

}  // namespace

namespace {

// IgnoreRotorEvents is set while code, not the operator, changes the tab. The handlers for port,
// parameters, speed, options and the Enabled box must then do nothing, while those for model and
// band still act.
TEST_F(RotorLifecycleTest, WhileRotatorControlSetsTheTabOnlyModelAndBandClicksAct) {
    startEnabled(3);
    pty.Take();
    // A reference to the live state, so the checks at the end see any change the handlers made.
    TarvelModule::RotorState& s = TarvelModule::GetRotorState();
    s.IgnoreRotorEvents = true;
    config()->RotorPortButton[2]->setChecked(true);
    config()->RotorPortSpeedButton[3]->setChecked(true);
    config()->RotorSpeedButton[0]->setChecked(true);
    config()->HygainEndpointCheckbox->setChecked(true);
    config()->RotorEnableCheckbox->setChecked(false);
    config()->RotorModelButton[9]->setChecked(true);
    config()->RotateBand[3]->setChecked(false);
    s.IgnoreRotorEvents = false;
    // The tab now shows port 2, but the state keeps 1, because the handler that would copy it was
    // held back.
    EXPECT_EQ(s.RotorPort, 1);
    EXPECT_EQ(s.RotorPortSpeed, QStringLiteral("1"));
    EXPECT_EQ(s.RotorSpeed, 2);
    EXPECT_TRUE(portOpen());  // the Enabled box's click did not close it
    // Neither a speed command nor the Hygain option letters went out, although both controls were
    // changed with the port open.
    EXPECT_EQ(pty.Take(), QByteArray());
    EXPECT_EQ(s.RotorModel, 9);
    // The band was written to the store at the click itself, without waiting for TerminateRotor.
    EXPECT_EQ(stored(QStringLiteral("RotorBand3")), QStringLiteral("0"));
}

}  // namespace
