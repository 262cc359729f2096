// The shutdown asked for while events are served waits for the work that
// serves them: run at the end of a whole piece of work, or from the event
// loop once a pump's caller has returned, never inside that caller.
#include "WaitFor.h"
#include "platform/ShutdownHold.h"

#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Platform::ShutdownHold;

class ShutdownHoldTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownHold::ResetForTests(); }
    // The shutdown, asked for from the next turn of the event loop.
    void AskFromTheLoop() {
        QTimer::singleShot(0, [this] {
            log_ << QStringLiteral("asked");
            Ask();
        });
    }
    void Ask() {
        if (ShutdownHold::Held()) ShutdownHold::Defer([this] { log_ << QStringLiteral("shutdown"); });
        else log_ << QStringLiteral("shutdown");
    }
    QStringList log_;
};

// A handler that pumps twice: the shutdown asked for in the first pump is
// served by neither the second pump nor the handler's own steps.
TEST_F(ShutdownHoldTest, AskedInsideAPumpItRunsFromTheEventLoopAfterTheHandler) {
    AskFromTheLoop();
    Platform::PumpEvents();
    log_ << QStringLiteral("between");
    EXPECT_TRUE(ShutdownHold::ShutdownWaiting());
    Platform::PumpEvents();
    log_ << QStringLiteral("handlerReturned");
    ASSERT_TRUE(WaitFor([this] { return log_.contains(QStringLiteral("shutdown")); }));
    EXPECT_EQ(log_, (QStringList{"asked", "between", "handlerReturned", "shutdown"}));
    EXPECT_FALSE(ShutdownHold::ShutdownWaiting());
}

// Work held whole (the start, a regeneration) runs the shutdown at its end,
// and its pumps inside leave it waiting for that end.
TEST_F(ShutdownHoldTest, AskedInsideWorkHeldWholeItRunsAtTheWorksEnd) {
    {
        const ShutdownHold work;
        AskFromTheLoop();
        Platform::PumpEvents();
        Platform::PumpEvents();
        log_ << QStringLiteral("workDone");
    }
    EXPECT_EQ(log_, (QStringList{"asked", "workDone", "shutdown"}));
    Ask();  // nothing holds it now: at once
    EXPECT_EQ(log_.count(QStringLiteral("shutdown")), 2);
}

}  // namespace
