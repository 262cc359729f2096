#include "platform/WindowSlot.h"

#include <gtest/gtest.h>

namespace {

// A window stand-in that records what happened to it and what its slot
// answered at each step.
struct Window {
    std::vector<QString>* events;
    explicit Window(std::vector<QString>* e) : events(e) {}
    ~Window() { events->push_back(QStringLiteral("destroyed")); }
};

struct Probe {
    std::vector<QString> events;
    Platform::WindowSlot<Window>* slot = nullptr;

    QString found() const { return slot->Find() ? QStringLiteral("found") : QStringLiteral("gone"); }

    Platform::WindowSlot<Window>::Steps steps() {
        return {[this] {
                    events.push_back(QStringLiteral("made"));
                    return new Window(&events);
                },
                [this](Window&) {
                    events.push_back(QStringLiteral("load, ") + found());
                    // A call made during the load finds this window.
                    events.push_back(slot->Load() == slot->Find() ? QStringLiteral("same") : QStringLiteral("second"));
                },
                [this](Window&) { events.push_back(QStringLiteral("unload, ") + found()); },
                [this](Window* w) {
                    events.push_back(QStringLiteral("destroy, ") + found());
                    delete w;
                }};
    }
};

TEST(WindowSlotTest, LoadMakesOnceFindNeverMakesUnloadDestroysAndTheNextLoadMakesAnew) {
    Probe p;
    Platform::WindowSlot<Window> slot{"WindowSlotTest.owned", p.steps()};
    p.slot = &slot;
    EXPECT_TRUE(slot.Owned());

    EXPECT_EQ(slot.Find(), nullptr);
    EXPECT_TRUE(p.events.empty()) << "Find made a window";
    Window* first = slot.Load();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(slot.Load(), first);
    EXPECT_EQ(slot.Find(), first);
    EXPECT_EQ(p.events, (std::vector<QString>{"made", "load, found", "same"}));

    p.events.clear();
    slot.Unload();
    EXPECT_EQ(slot.Find(), nullptr);
    EXPECT_EQ(p.events, (std::vector<QString>{"unload, found", "destroy, gone", "destroyed"}));
    p.events.clear();
    slot.Unload();
    EXPECT_TRUE(p.events.empty()) << "a second unload touched something";

    ASSERT_NE(slot.Load(), nullptr);
    EXPECT_EQ(p.events.front(), QStringLiteral("made"));
    slot.Unload();
}

TEST(WindowSlotTest, ABorrowedSlotOnlyPointsAndAWindowLeavesOnlyItsOwnSlot) {
    std::vector<QString> events;
    Platform::WindowSlot<Window> slot{"WindowSlotTest.borrowed"};
    EXPECT_FALSE(slot.Owned());
    EXPECT_EQ(slot.Load(), nullptr) << "a borrowed slot made a window";

    Window held(&events), other(&events);
    slot.Hold(&held);
    EXPECT_EQ(slot.Find(), &held);
    slot.Unload();
    EXPECT_EQ(slot.Find(), &held) << "a borrowed window was unloaded";
    slot.Release(&other);
    EXPECT_EQ(slot.Find(), &held) << "another window's leaving emptied the slot";
    slot.Release(&held);
    EXPECT_EQ(slot.Find(), nullptr);
    EXPECT_TRUE(events.empty());
}

TEST(WindowSlotTest, EverySlotIsFoundByNameWhileItLives) {
    {
        Platform::WindowSlot<Window> slot{"WindowSlotTest.named"};
        EXPECT_EQ(Platform::WindowSlots::Find(QStringLiteral("WindowSlotTest.named")), &slot);
        const auto all = Platform::WindowSlots::All();
        EXPECT_NE(std::find(all.begin(), all.end(), &slot), all.end());
    }
    EXPECT_EQ(Platform::WindowSlots::Find(QStringLiteral("WindowSlotTest.named")), nullptr);
}

}  // namespace
