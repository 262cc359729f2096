// The bytes each rotator model receives on its port for moves, stops, speeds
// and set-up, checked exactly and read back by the model's simulator.
#include "RotorFixture.h"
#include "RotorSimulators.h"
#include "WaitFor.h"

#include "platform/Locale.h"
#include "platform/SerialPort.h"
#include "rotator/RotorProtocol.h"

namespace {

QByteArray raw(std::initializer_list<int> codes) {
    QByteArray b;
    for (int c : codes) b.append(char(c));
    return b;
}

struct MoveCase {
    int model;
    int heading;
    QByteArray bytes;  // everything the port receives for the move
    int azimuth;       // what the simulator makes of it
};

class RotorCommandsTest : public RotorFixture {
protected:
    // An enabled rotator of the model on the pty, with what the opening sent.
    QByteArray open(int model) {
        startEnabled(model);
        EXPECT_TRUE(enabledBox()) << "model " << model;
        return pty.Take();
    }
    // Clears the Enabled box without its handler, so the port stays open:
    // only the box's state can then keep bytes off the line.
    void clearTheBoxLeavingThePortOpen() {
        TarvelModule::GetRotorState().IgnoreRotorEvents = true;
        config()->RotorEnableCheckbox->setChecked(false);
        TarvelModule::GetRotorState().IgnoreRotorEvents = false;
        ASSERT_TRUE(RotorComm::Load()->PortOpened());
    }
};

TEST_F(RotorCommandsTest, MovesSendTheModelsBytesForEachHeading) {
    const QByteArray spidTail = raw({1}) + "     / ";
    const MoveCase cases[] = {
        {2, 0, "S\r0\r", 0},
        {2, 7, "S\r7\r", 7},
        {2, 359, "S\r359\r", 359},
        {3, 0, "S\rM000\r", 0},
        {3, 7, "S\rM007\r", 7},
        {3, 90, "S\rM090\r", 90},
        {3, 359, "S\rM359\r", 359},
        {5, 7, "B\r007\r", 7},
        {5, 270, "B\r270\r", 270},
        {6, 0, "P" + raw({1}), 1},    // kept off the end stop
        {6, 1, "P" + raw({1}), 1},
        {6, 2, "P" + raw({1}), 1},
        {6, 180, "P" + raw({127}), 179},
        {6, 358, "P" + raw({253}), 357},
        {6, 359, "P" + raw({253}), 357},
        {7, 0, raw({255, 0, 180, 238}), 0},
        {7, 90, raw({255, 1, 14, 238}), 90},
        {7, 179, raw({255, 1, 103, 238}), 179},
        {7, 180, raw({255, 0, 0, 238}), 180},
        {7, 359, raw({255, 0, 179, 238}), 359},
        {8, 0, "W3600" + spidTail, 0},
        {8, 90, "W4500" + spidTail, 90},
        {8, 359, "W7190" + spidTail, 359},
        {9, 0, "A0\r", 0},
        {9, 45, "A45\r", 45},
        {11, 7, "\x02" "AG007\r", 7},
        {11, 359, "\x02" "AG359\r", 359},
        {12, 0, "AZ000 EL000\r", 0},
        {12, 123, "AZ123 EL000\r", 123},
    };
    int openModel = -1;
    for (const MoveCase& c : cases) {
        if (c.model != openModel) {
            TarvelModule::ResetRotorForTests();
            open(c.model);
            openModel = c.model;
        }
        TarvelModule::MoveRotor(c.heading);
        const QByteArray got = pty.Take();
        EXPECT_EQ(got, c.bytes) << "model " << c.model << " heading " << c.heading;
        const SimulatedRotor sim = Simulate(c.model, got);
        EXPECT_EQ(sim.azimuth, c.azimuth) << "model " << c.model << " heading " << c.heading;
        EXPECT_TRUE(sim.unknown.isEmpty()) << sim.unknown.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(RotorCommandsTest, StopsAndSpeedsPerModel) {
    struct Case {
        int model;
        QByteArray stop;
        QByteArray speeds[3];  // slow, medium, fast
    } const cases[] = {
        {1, ";", {"", "", ""}},
        {2, "S\r", {"N\rS1\r", "N\rS5\r", "N\rS9\r"}},
        {3, "S\r", {"X1\r", "X3\r", "X4\r"}},
        {5, " \r", {"", "", ""}},
        {6, QByteArray("P", 2), {"", "", ""}},
        {7, raw({195}), {"", "", ""}},
        {8, "W" + QByteArray(10, ' ') + raw({15}) + " ", {"", "", ""}},
        {9, "S\r", {"S1\r", "S5\r", "S9\r"}},
        {11, "\x02" "AG977\r", {"", "", ""}},
        {12, "", {"", "", ""}},  // TrackBox has no stop
    };
    for (const Case& c : cases) {
        TarvelModule::ResetRotorForTests();
        open(c.model);
        TarvelModule::StopRotor();
        const QByteArray stop = pty.Take();
        EXPECT_EQ(stop, c.stop) << "model " << c.model;
        if (!c.stop.isEmpty()) {
            EXPECT_EQ(Simulate(c.model, stop).stops, 1) << "model " << c.model;
        }
        for (int speed = 0; speed < 3; ++speed) {
            config()->RotorSpeedButton[size_t(speed)]->setChecked(true);  // the option's click
            const QByteArray got = pty.Take();
            EXPECT_EQ(got, c.speeds[speed]) << "model " << c.model << " speed " << speed;
            if (!got.isEmpty()) {
                EXPECT_EQ(Simulate(c.model, got).speed, speed) << "model " << c.model;
            }
        }
        TarvelModule::SetRotorSpeed(3);  // stored, sends nothing
        EXPECT_EQ(pty.Take(), QByteArray()) << "model " << c.model;
        EXPECT_EQ(TarvelModule::GetRotorState().RotorSpeed, 3);
    }
}

TEST_F(RotorCommandsTest, OpeningSendsTheSetUpAndTheStoredSpeed) {
    store(QStringLiteral("RotorSpeed"), QStringLiteral("1"));
    struct Case {
        int model;
        QByteArray atOpening;
    } const cases[] = {
        {1, "eos"},                        // the three Hygain options, all clear
        {2, "N\rN\rS5\r"},                 // set-up, then the speed
        {3, "X3\r"},
        {9, ""},                           // no speed command at opening
        {11, "\x02" "AWENA_PWM=1\r"},
        {12, ""},
    };
    for (const Case& c : cases) {
        TarvelModule::ResetRotorForTests();
        EXPECT_EQ(open(c.model), c.atOpening) << "model " << c.model;
    }
}

TEST_F(RotorCommandsTest, HygainPresetThenOneDelayedMove) {
    store(QStringLiteral("HygainEndpoint"), QStringLiteral("1"));
    store(QStringLiteral("HygainUnstick"), QStringLiteral("1"));
    const QByteArray opening = open(1);
    EXPECT_EQ(opening, "EoS");
    EXPECT_EQ(Simulate(1, opening).options, QStringLiteral("EoS"));

    // Two moves inside 500 ms: two presets, one move command at the tick.
    TarvelModule::MoveRotor(45);
    TarvelModule::MoveRotor(7);
    EXPECT_EQ(pty.Take(), "AP1045;AP1007;");
    EXPECT_TRUE(controls().RotorCommandTimer->isActive());
    EXPECT_EQ(controls().RotorCommandTimer->interval(), 500);
    main->RotorCommandTimer_Timer();
    main->RotorCommandTimer_Timer();  // a second tick finds nothing left
    const QByteArray tick = pty.Take();
    EXPECT_EQ(tick, "AM1;");
    const SimulatedRotor sim = Simulate(1, "AP1045;AP1007;" + tick);
    EXPECT_EQ(sim.azimuth, 7);
    EXPECT_EQ(sim.moves, 1);

    // The option boxes resend all three letters as they now stand.
    config()->HygainOvershootCheckbox->setChecked(true);
    EXPECT_EQ(pty.Take(), "EOS");
}

TEST_F(RotorCommandsTest, TheDelayedMoveIsDroppedWhenDisabledOrTheModelChanges) {
    open(1);
    TarvelModule::MoveRotor(90);
    EXPECT_EQ(pty.Take(), "AP1090;");
    clearTheBoxLeavingThePortOpen();
    main->RotorCommandTimer_Timer();
    EXPECT_EQ(pty.Take(), QByteArray());
    RotorComm::Load()->WritePort("AM1;");  // the line itself still carries bytes
    EXPECT_EQ(pty.Take(), "AM1;");

    TarvelModule::ResetRotorForTests();
    open(1);
    TarvelModule::MoveRotor(90);
    pty.Take();
    // The model changes and the port stays open: the Hygain move must not reach a Yaesu.
    config()->RotorModelButton[3]->setChecked(true);
    EXPECT_TRUE(enabledBox());
    main->RotorCommandTimer_Timer();
    EXPECT_EQ(pty.Take(), QByteArray());
}

// The serial models, for the stalled-line cases.
constexpr int kSerialModels[] = {1, 2, 3, 5, 6, 7, 8, 9, 11, 12};
constexpr int kFiller[] = {110, 290};  // alternating short and long path
constexpr int kNewest = 123;

// The bytes of a move to the heading, with Hygain's execute.
QByteArray wholeMove(int model, int heading) {
    QByteArray bytes;
    for (const QByteArray& w : RotorProtocol::Move(model, heading)) bytes += w;
    return bytes + RotorProtocol::DelayedAfterMove(model);
}

// A line that stops taking bytes (the controller's flow control) leaves the
// commands in the port's queue, each kept whole. Once it is full the newest
// move replaces the waiting ones, so when the line flows again the rotator
// goes where it was last sent; Hygain's delayed execute goes with its move,
// also when the move itself only just fitted.
TEST_F(RotorCommandsTest, AStalledLineSendsTheNewestMoveWhole) {
    struct Case {
        int model;
        bool newestFits;  // the fillers leave room for the newest move
    };
    std::vector<Case> cases;
    for (int model : kSerialModels) cases.push_back({model, false});
    cases.push_back({1, true});
    for (const Case& c : cases) {
        TarvelModule::ResetRotorForTests();
        open(c.model);
        ASSERT_TRUE(pty.SetOutputFlowing(false));
        const qsizetype size = wholeMove(c.model, kFiller[0]).size() - RotorProtocol::DelayedAfterMove(c.model).size();
        const qsizetype fillers = Platform::SerialPort::kWriteQueueLimit / size - (c.newestFits ? 1 : 0);
        for (qsizetype i = 0; i < fillers; ++i) TarvelModule::MoveRotor(kFiller[i % 2]);
        TarvelModule::MoveRotor(kNewest);
        main->RotorCommandTimer_Timer();  // Hygain's execute; nothing for the others
        ASSERT_TRUE(pty.SetOutputFlowing(true));
        const QByteArray want = wholeMove(c.model, kNewest);
        QByteArray got;
        EXPECT_TRUE(WaitFor([&] { return (got += pty.Take(0)).endsWith(want); })) << "model " << c.model;
        EXPECT_EQ(got, want) << "model " << c.model << (c.newestFits ? ", newest fits" : "");
        const SimulatedRotor sim = Simulate(c.model, got);
        EXPECT_EQ(sim.azimuth, Simulate(c.model, want).azimuth) << "model " << c.model;
        EXPECT_FALSE(sim.armed) << "model " << c.model << ": a preset without its execute";
        EXPECT_TRUE(sim.unknown.isEmpty()) << "model " << c.model << ": " << sim.unknown.join('|').toStdString();
        EXPECT_TRUE(errorLog().contains("Error on Rotor Comm port: TX buffer full")) << "model " << c.model;
    }
}

// A reader that stops reading: the device takes bytes until its buffer is
// full, which can cut a move. The operator switches the rotator off and on and
// moves once; when the reader goes on, the cut move is finished before the
// set-up and the new move, so the rotator never gets a bare stop or junk.
TEST_F(RotorCommandsTest, AMoveTheLineHasBegunIsFinishedAcrossAReopen) {
    for (int model : kSerialModels) {
        TarvelModule::ResetRotorForTests();
        QByteArray got = open(model);
        const qsizetype size = wholeMove(model, kFiller[0]).size();
        for (qsizetype i = 0; i < 64 * 1024 / size; ++i) TarvelModule::MoveRotor(kFiller[i % 2]);
        config()->RotorEnableCheckbox->setChecked(false);  // the operator's clicks
        config()->RotorEnableCheckbox->setChecked(true);
        ASSERT_TRUE(enabledBox()) << "model " << model;
        TarvelModule::MoveRotor(kNewest);
        main->RotorCommandTimer_Timer();
        const QByteArray want = wholeMove(model, kNewest);
        EXPECT_TRUE(WaitFor([&] { return (got += pty.Take(0)).endsWith(want); })) << "model " << model;
        const SimulatedRotor sim = Simulate(model, got);
        EXPECT_TRUE(sim.unknown.isEmpty()) << "model " << model << ": " << sim.unknown.join('|').toStdString();
        EXPECT_EQ(sim.azimuth, Simulate(model, want).azimuth) << "model " << model;
        EXPECT_FALSE(sim.armed) << "model " << model;
        if (RotorProtocol::Move(model, 0).size() == 2) {  // a move of two writes begins with a stop
            EXPECT_EQ(sim.stops, sim.moves) << "model " << model << ": a stop without its move";
        }
    }
}

// A model change on a stalled line: the old model's waiting moves are
// dropped, the new model's go out.
TEST_F(RotorCommandsTest, AModelChangeDropsTheOldModelsWaitingMoves) {
    const struct Case {
        int from, to;
    } cases[] = {{3, 2}, {1, 9}, {7, 6}};
    for (const Case& c : cases) {
        TarvelModule::ResetRotorForTests();
        open(c.from);
        ASSERT_TRUE(pty.SetOutputFlowing(false));
        for (int heading : {10, 20, 30}) TarvelModule::MoveRotor(heading);
        config()->RotorModelButton[size_t(c.to)]->setChecked(true);
        ASSERT_TRUE(enabledBox());
        for (int heading : kFiller) TarvelModule::MoveRotor(heading);
        TarvelModule::MoveRotor(kNewest);
        main->RotorCommandTimer_Timer();
        ASSERT_TRUE(pty.SetOutputFlowing(true));
        const QByteArray want = wholeMove(c.to, kFiller[0]) + wholeMove(c.to, kFiller[1]) + wholeMove(c.to, kNewest);
        QByteArray got;
        EXPECT_TRUE(WaitFor([&] { return (got += pty.Take(0)).endsWith(want); })) << c.from << " to " << c.to;
        EXPECT_EQ(got, want) << c.from << " to " << c.to;
    }
}

// The operator leaves a stalled port for another and ends the program: each
// move that never reached a device is named at the end, with the port it was
// written to.
TEST_F(RotorCommandsTest, TheEndNamesTheMovesLostOnEveryPort) {
    PtyPeer second;
    store(QStringLiteral("RotorPortDevice2"), second.Path());
    open(3);
    ASSERT_TRUE(pty.SetOutputFlowing(false));
    for (int heading : {10, 20}) TarvelModule::MoveRotor(heading);
    config()->RotorPortButton[2]->setChecked(true);
    ASSERT_TRUE(enabledBox());
    EXPECT_EQ(second.Take(), "X4\r");
    ASSERT_TRUE(second.SetOutputFlowing(false));
    TarvelModule::MoveRotor(30);
    TarvelModule::TerminateRotor();
    const QString log = errorLog();
    const QString left = QStringLiteral(": the port was closed before the device took it");
    for (const QString& line :
         {QStringLiteral("Rotor port Com1 (%1): the turn to 010° was not sent").arg(pty.Path()) + left,
          QStringLiteral("Rotor port Com1 (%1): the turn to 020° was not sent").arg(pty.Path()) + left,
          QStringLiteral("Rotor port Com2 (%1): the turn to 030° was not sent: the device took no more in %2 ms at the end")
              .arg(second.Path())
              .arg(RotorComm::kFinishWaitMs)})
        EXPECT_EQ(log.count(line), 1) << line.toStdString() << "\n" << log.toStdString();
}

TEST_F(RotorCommandsTest, OffsetIsAddedAndTheAzimuthStaysInRange) {
    open(3);
    struct Case {
        const char* offset;
        int heading;
        const char* bytes;
        const char* dropped;  // the error of an offset that is no number, left as a trace line
    } const cases[] = {
        {"-10", 5, "S\rM355\r", nullptr},
        {"370", 0, "S\rM010\r", nullptr},
        {"", 90, "S\rM090\r", nullptr},   // no number, no offset
        {"-", 90, "S\rM090\r", nullptr},
        {"99999", 90, "S\rM009\r", nullptr},  // read as the number it is, mod 360
        {"10G6", 31, "S\rM031\r", nullptr},  // the grouping symbol: no 106, no 10.6
        {"10D6", 31, "S\rM042\r", nullptr},  // the decimal symbol: rounded, 31 + 11
        {"0", -5, "S\rM355\r", nullptr},  // a negative heading never reaches the rotator
        {"-725", 0, "S\rM355\r", nullptr},
        {"15", 350, "S\rM005\r", nullptr},
    };
    Common::SetDebug(true);
    const Platform::Locale::Facts& locale = Platform::Locale::Current();
    for (const Case& c : cases) {
        // G and D stand for the locale's grouping and decimal symbols.
        const QString offset =
            QString::fromLatin1(c.offset).replace(u'G', locale.grouping).replace(u'D', locale.decimal);
        config()->RotorOffset->setText(offset);
        const qsizetype before = errorLog().size();
        TarvelModule::MoveRotor(c.heading);
        EXPECT_EQ(pty.Take(), QByteArray(c.bytes)) << "offset '" << offset.toStdString() << "' heading " << c.heading;
        const QString traced = errorLog().mid(before);
        EXPECT_EQ(traced.count("ignored error"), c.dropped ? 1 : 0) << c.offset << ": " << traced.toStdString();
        if (c.dropped) {
            EXPECT_TRUE(traced.contains(QLatin1String(c.dropped))) << traced.toStdString();
        }
    }
    Common::SetDebug(false);
}

TEST_F(RotorCommandsTest, NothingIsSentWhileDisabled) {
    // Model 2 answers every one of these commands when enabled; Hygain's
    // options go out whatever the model.
    open(2);
    const auto sendAll = [] {
        TarvelModule::MoveRotor(90);
        TarvelModule::StopRotor();
        TarvelModule::SetRotorSpeed(0);
        TarvelModule::SetupRotor();
        TarvelModule::SetHygainRotorOptions();
    };
    clearTheBoxLeavingThePortOpen();
    sendAll();
    EXPECT_EQ(pty.Take(), QByteArray());
    EXPECT_EQ(TarvelModule::GetRotorState().RotorSpeed, 0);  // the choice is still kept
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

    // The same calls with the box checked do reach the line.
    TarvelModule::GetRotorState().IgnoreRotorEvents = true;
    config()->RotorEnableCheckbox->setChecked(true);
    TarvelModule::GetRotorState().IgnoreRotorEvents = false;
    sendAll();
    EXPECT_EQ(pty.Take(), "S\r90\rS\rN\rS1\rN\reos");
}

}  // namespace
