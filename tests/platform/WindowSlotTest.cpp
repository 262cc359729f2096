#include "platform/LoadTime.h"
#include "platform/WindowSlot.h"

#include <gtest/gtest.h>

namespace {

// Built at the first call, so it is ready whichever step or destructor writes first. It lasts
// until the program ends, so a test clears it before relying on its contents.
std::vector<QString>& events() {
    static std::vector<QString> e;
    return e;
}

// A window stand-in with an owned slot that records what happened to it and
// what its slot answered at each step.
class Owned : public Platform::SingleWindow<Owned> {
public:
    ~Owned() { events().push_back(QStringLiteral("destroyed")); }
    static Platform::WindowSlotBase& Slot() { return slot(); }

private:
    friend class Platform::SingleWindow<Owned>;
    static constexpr char kSlotName[] = "WindowSlotTest.owned";
    static QString found() { return Find() ? QStringLiteral("found") : QStringLiteral("gone"); }
    // The steps stand in the order make, load, unload, destroy. The slot is filled between the
    // first two and emptied between the last two; calling Find inside the steps makes those
    // moments visible.
    static Platform::WindowSlot<Owned>::Steps SlotSteps() {
        return {[] {
                    events().push_back(QStringLiteral("made"));
                    return new Owned;
                },
                [](Owned&) {
                    events().push_back(QStringLiteral("load, ") + found());
                    // A call made during the load finds this window.
                    events().push_back(Load() == Find() ? QStringLiteral("same") : QStringLiteral("second"));
                },
                [](Owned&) { events().push_back(QStringLiteral("unload, ") + found()); },
                [](Owned* w) {
                    events().push_back(QStringLiteral("destroy, ") + found());
                    delete w;
                }};
    }
};

// A window stand-in with a borrowed slot.
class Borrowed : public Platform::BorrowedWindow<Borrowed> {
public:
    void Hold() { slot().Hold(this); }
    void Release() { slot().Release(this); }
    static Platform::WindowSlotBase& Slot() { return slot(); }

private:
    friend class Platform::BorrowedWindow<Borrowed>;
    static constexpr char kSlotName[] = "WindowSlotTest.borrowed";
};

TEST(WindowSlotTest, LoadMakesOnceFindNeverMakesUnloadDestroysAndTheNextLoadMakesAnew) {
    events().clear();
    EXPECT_TRUE(Owned::Slot().Owned());

    EXPECT_EQ(Owned::Find(), nullptr);
    EXPECT_TRUE(events().empty()) << "Find made a window";
    Owned* first = Owned::Load();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Owned::Load(), first);
    EXPECT_EQ(Owned::Find(), first);
    EXPECT_EQ(events(), (std::vector<QString>{"made", "load, found", "same"}));

    events().clear();
    Owned::Unload();
    EXPECT_EQ(Owned::Find(), nullptr);
    // The slot is already empty when the destroy step runs, so code called while the window is
    // being deleted cannot get it from Find.
    EXPECT_EQ(events(), (std::vector<QString>{"unload, found", "destroy, gone", "destroyed"}));
    events().clear();
    Owned::Unload();
    EXPECT_TRUE(events().empty()) << "a second unload touched something";

    // LoadObject makes the window even though it returns null here, as the next check shows. The
    // Unload that follows keeps that window from staying in the slot.
    EXPECT_EQ(Owned::Slot().LoadObject(), nullptr) << "not a QObject";
    EXPECT_EQ(events().front(), QStringLiteral("made"));
    Owned::Unload();
    events().clear();
}

TEST(WindowSlotTest, ABorrowedSlotOnlyPointsAndAWindowLeavesOnlyItsOwnSlot) {
    EXPECT_FALSE(Borrowed::Slot().Owned());
    EXPECT_EQ(Borrowed::Slot().LoadObject(), nullptr) << "a borrowed slot made a window";
    EXPECT_EQ(Borrowed::Find(), nullptr);

    Borrowed held, other;
    held.Hold();
    EXPECT_EQ(Borrowed::Find(), &held);
    Borrowed::Slot().Unload();
    EXPECT_EQ(Borrowed::Find(), &held) << "a borrowed window was unloaded";
    other.Release();
    EXPECT_EQ(Borrowed::Find(), &held) << "another window's leaving emptied the slot";
    // held lives on this test's stack, so the slot has to let go of it before the test returns.
    held.Release();
    EXPECT_EQ(Borrowed::Find(), nullptr);
}

// The bases make every slot at load time: found by name before any window
// was asked for, in storage made at load.
TEST(WindowSlotTest, EverySlotIsFoundByNameFromTheStart) {
    for (Platform::WindowSlotBase* slot : {&Owned::Slot(), &Borrowed::Slot()}) {
        EXPECT_EQ(Platform::WindowSlots::Find(QLatin1String(slot->Name())), slot);
        const auto all = Platform::WindowSlots::All();
        EXPECT_NE(std::find(all.begin(), all.end(), slot), all.end());
        EXPECT_TRUE(Platform::LoadTime::Holds(slot)) << slot->Name();
    }
}

}  // namespace
