// The window owner: every window with an owned slot is named in its teardown
// order, and the program's end unloads them in that order.
#include "TempHome.h"
#include "app/wiring/WindowOwner.h"
#include "app/wiring/Wiring.h"
#include "mainwindow/TarvelMain.h"
#include "platform/LoadTime.h"
#include "platform/WindowSlot.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(WindowOwnerTest, EveryOwnedWindowIsNamedOnceAndEveryNameIsAnOwnedWindow) {
    const QStringList order = Wiring::WindowOwner::TeardownOrder();
    QStringList notNamed, notOwned;
    for (const Platform::WindowSlotBase* s : Platform::WindowSlots::All())
        if (s->Owned() && !order.contains(QLatin1String(s->Name()))) notNamed << QLatin1String(s->Name());
    for (const QString& name : order) {
        const Platform::WindowSlotBase* s = Platform::WindowSlots::Find(name);
        if (!s || !s->Owned()) notOwned << name;
    }
    EXPECT_TRUE(notNamed.isEmpty()) << "not in the teardown order: " << notNamed.join(u' ').toStdString();
    EXPECT_TRUE(notOwned.isEmpty()) << "no owned window of that name: " << notOwned.join(u' ').toStdString();
    EXPECT_EQ(order.size(), QSet<QString>(order.begin(), order.end()).size()) << "a window named twice";
}

// The slots that exist before any test runs: the program's storage made at load.
QStringList& slotsAtLoad() {
    static QStringList names;
    return names;
}
struct SlotsAtLoad : ::testing::Environment {
    void SetUp() override {
        for (const Platform::WindowSlotBase* s : Platform::WindowSlots::All()) slotsAtLoad() << QLatin1String(s->Name());
    }
};
[[maybe_unused]] ::testing::Environment* const slotsAtLoadEnvironment =
    ::testing::AddGlobalTestEnvironment(new SlotsAtLoad);

// Every window with a slot of its own, whatever it is: each owned slot the
// program has, loaded by name, so in another order than the one they go in;
// each window loaded is passed to seen once.
template <class Seen>
void loadEveryWindow(Seen seen) {
    std::vector<Platform::WindowSlotBase*> owned;
    for (Platform::WindowSlotBase* s : Platform::WindowSlots::All())
        if (s->Owned()) owned.push_back(s);
    std::sort(owned.begin(), owned.end(), [](auto* a, auto* b) { return qstrcmp(a->Name(), b->Name()) < 0; });
    ASSERT_GE(owned.size(), 9u);
    QSet<QObject*> loaded;
    for (Platform::WindowSlotBase* s : owned) {
        QObject* w = s->LoadObject();
        ASSERT_NE(w, nullptr) << s->Name();
        if (!loaded.contains(w)) seen(w);
        loaded.insert(w);
    }
}

// A slot kept anywhere but in storage made at load (Platform::MadeAtLoad)
// would exist only once its window was first asked for, out of the window
// owner's sight until then: every slot there is once every window has been
// loaded was there before the first test.
TEST(WindowOwnerTest, EverySlotLivesInStorageMadeAtLoad) {
    TempHome home;
    TarvelMain window;
    Wiring::WireAll(window);
    loadEveryWindow([](QObject*) {});
    QStringList later, elsewhere;
    for (const Platform::WindowSlotBase* s : Platform::WindowSlots::All()) {
        if (!slotsAtLoad().contains(QLatin1String(s->Name()))) later << QLatin1String(s->Name());
        if (!Platform::LoadTime::Holds(s)) elsewhere << QLatin1String(s->Name());
    }
    Wiring::WindowOwner().UnloadAll();
    EXPECT_TRUE(later.isEmpty()) << "made after load, at first use: " << later.join(u' ').toStdString();
    EXPECT_TRUE(elsewhere.isEmpty()) << "not in storage made at load: " << elsewhere.join(u' ').toStdString();
    for (const char* name : {"TarvelMain", "DXCCdata"})
        EXPECT_TRUE(slotsAtLoad().contains(QLatin1String(name))) << name << ", a borrowed slot, exists at load";
}

TEST(WindowOwnerTest, UnloadAllDestroysTheLoadedWindowsInTheStatedOrderAndLeavesTheMainWindow) {
    TempHome home;
    TarvelMain window;
    Wiring::WireAll(window);
    QStringList gone;
    const auto watch = [&gone](QObject* w) {
        const QString name = w->objectName();
        QObject::connect(w, &QObject::destroyed, [&gone, name] { gone << name; });
    };
    loadEveryWindow(watch);

    Wiring::WindowOwner().UnloadAll();
    EXPECT_EQ(gone.join(u' ').toStdString(), Wiring::WindowOwner::TeardownOrder().join(u' ').toStdString());
    for (const Platform::WindowSlotBase* s : Platform::WindowSlots::All()) {
        if (s->Owned()) {
            EXPECT_FALSE(s->Loaded()) << s->Name();
        }
    }
    EXPECT_EQ(TarvelMain::Find(), &window);
}

}  // namespace
