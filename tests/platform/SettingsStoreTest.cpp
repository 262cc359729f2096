#include "platform/SettingsStore.h"

#include "TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Platform;

TEST(SettingsStore, KeysAndSectionsCompareWithoutCase) {
    TempHome home;
    SettingsStore::DropCache();
    EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LatDeg", "7"), "7");
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "QTH", "LatDeg", "41"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "qth", "LATDEG", "7"), "41");
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "qth", "latdeg", "42"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LatDeg", "7"), "42");
}
