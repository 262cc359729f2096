// The configuration window's load from the settings store and its save at
// unload, driven through the real window on the offscreen platform.
#include "ConfigTestSupport.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <sys/wait.h>
#include <unistd.h>

// The loop takes its expected values from the key table, so a default altered there would still
// pass it. The literal checks that follow pin the values themselves.
TEST_F(ConfigTest, AnEmptyStoreLoadsEveryDefault) {
    TarvelConfig* c = TarvelConfig::Load();
    for (const auto* k : LoadedKeys()) EXPECT_EQ(Shown(c, *k), k->defaultValue) << k->Path().toStdString();

    // The operator's view of the same defaults.
    EXPECT_EQ(c->SpotLifetime->text(), "1");
    EXPECT_TRUE(c->XcvrSplitCheck->isChecked());
    EXPECT_TRUE(c->DistanceUnitsButton[0]->isChecked());  // miles
    EXPECT_EQ(c->DXSpotDiameter->text(), "100");
    EXPECT_EQ(c->LoggedQSODiameter->text(), "50");
    EXPECT_EQ(c->LoggedEntityDiameter->text(), "75");
    EXPECT_EQ(c->QSOLineWidth->text(), "2");
    EXPECT_EQ(c->OriginSpotDiameter->text(), "40");
    EXPECT_EQ(c->BrowserPathname->text(), "");
    EXPECT_EQ(c->GetMapQuestZoom(), 1);
    EXPECT_EQ(c->MapQuestZoomValue->text(), "1");
    EXPECT_EQ(c->GetGoogleZoom(), 10);
    EXPECT_EQ(c->GoogleZoomValue->text(), "10");
    for (QCheckBox* b : c->SpotCheck) EXPECT_TRUE(b->isChecked());
    for (QCheckBox* b : c->ModeCheck) EXPECT_TRUE(b->isChecked());
    for (QCheckBox* b : c->OriginCheck) EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(c->DXSwatch[0]->ColorValue(), 255u);
    EXPECT_EQ(c->DXSwatch[1]->ColorValue(), 255u);
    EXPECT_EQ(c->GetBackgroundColor(0), 16777215);
    EXPECT_EQ(c->GetBackgroundColor(1), 65535);
    EXPECT_TRUE(c->SolarUpdateModeButton[0]->isChecked());
    EXPECT_EQ(c->ConfigTab->currentIndex(), 0);
    EXPECT_FALSE(c->InhibitPlotControlPropagation);
    EXPECT_FALSE(c->InhibitBandFilterEvents || c->InhibitModeFilterEvents || c->InhibitOriginFilterEvents);
    EXPECT_TRUE(c->TooltipsCheckbox->isChecked());
    EXPECT_TRUE(c->DXCCDatabaseVersion->text().isEmpty());
    // isVisible() would be false for both frames because the window has not been shown; isHidden()
    // tells which frame was itself hidden.
    EXPECT_FALSE(c->RotorSpeedFrame->isHidden());
    EXPECT_TRUE(c->HygainOptionsFrame->isHidden());
    EXPECT_FALSE(c->isVisible());
    // The 54 filter checks load without repainting the map; the one repaint
    // is the label-details box's own handling.
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(LogLinesWith("program error"), 0);
}

// Every key holds something other than its default, so a key the load skips shows up as a
// mismatch. OtherValue must give the same answer for a key on both calls, as the second loop works
// it out again.
TEST_F(ConfigTest, StoredValuesLoadIntoTheirControls) {
    for (const auto* k : LoadedKeys()) Store(k->section, k->key, OtherValue(*k));
    TarvelConfig* c = TarvelConfig::Load();
    for (const auto* k : LoadedKeys()) EXPECT_EQ(Shown(c, *k), OtherValue(*k)) << k->Path().toStdString();
    EXPECT_EQ(LogLinesWith("program error"), 0);
}

// What the operator changes is in the store after the program ends, and the
// next start shows it again.
TEST_F(ConfigTest, ChangesSurviveSaveAndTheNextLoad) {
    // The window must exist before the loop, which reaches into its controls by id and element.
    ASSERT_NE(TarvelConfig::Load(), nullptr);
    // Holds pointers to the key entries, which must stay in place until the last loop has read
    // them.
    std::vector<std::pair<const SettingsLayout::Key*, QString>> changed;
    for (const auto* k : LoadedKeys()) {
        if (k->save == SettingsLayout::Save::No || k->section == QLatin1String("Colors")) continue;  // colours: chooser
        const QString v = OtherValue(*k);
        const auto id = k->control.id;
        const int element = k->control.element;
        // For option buttons the stored value is the index of the chosen button, so the value, not
        // the key's element, picks the button: "2" checks button 2. The other kinds use the
        // element and take the value itself.
        switch (k->control.kind) {
            case SettingsLayout::Control::ScrollBar: TarvelConfig::Control<QScrollBar>(id, element)->setValue(v.toInt()); break;
            case SettingsLayout::Control::OptionButtons: TarvelConfig::Control<QRadioButton>(id, v.toInt())->setChecked(true); break;
            case SettingsLayout::Control::CheckBox: TarvelConfig::Control<QCheckBox>(id, element)->setChecked(v == "1"); break;
            default: TarvelConfig::Control<QLineEdit>(id, element)->setText(v);
        }
        changed.emplace_back(k, v);
    }
    // Guards the two loops below, which would pass without checking anything if the list were
    // empty or the skip condition too wide.
    ASSERT_GT(changed.size(), 100u);
    TarvelConfig::Unload();
    // Makes the checks read what was really saved, not values still held in memory.
    Platform::SettingsStore::DropCache();
    for (const auto& [k, v] : changed) EXPECT_EQ(Stored(k->section, k->key), v) << k->Path().toStdString();

    TarvelConfig* c = TarvelConfig::Load();
    for (const auto& [k, v] : changed) EXPECT_EQ(Shown(c, *k), v) << k->Path().toStdString();
}

// Each row is a run of its own: a new home, one damaged value, a load, and then the default, the
// log and the neighbouring keys are checked.
TEST_F(ConfigTest, ADamagedValueLoadsAsItsDefaultWithOneLineAndTheLoadGoesOn) {
    // The rows cover text that is no number, numbers outside the key's range, a negative, an
    // exponent form and a number too large for 32 bits. 16777216 is one above 16777215, which is
    // itself a valid default for a background colour.
    struct Row {
        const SettingsLayout::Key& key;
        const char* stored;
    } rows[] = {
        {SettingsLayout::Get(SettingsKeys::RTTYMode), "9"},
        {SettingsLayout::Get(SettingsKeys::CWMode), "abc"},
        {SettingsLayout::Get(SettingsKeys::DistanceUnit), "2"},
        {SettingsLayout::Get(SettingsKeys::SpotLifetime), "-5"},
        {SettingsLayout::Get(SettingsKeys::SpotLifetime), "abc"},
        {SettingsLayout::Get(SettingsKeys::MapQuestZoom), "12"},
        {SettingsLayout::Get(SettingsKeys::GoogleZoom), "ten"},
        {SettingsLayout::Get(SettingsKeys::DXSpotDiameter), "1e3"},
        {SettingsLayout::Get(SettingsKeys::QTHLocation), "99999999999"},
        {SettingsLayout::Get(SettingsKeys::BandFilter, 3), "yes"},
        {SettingsLayout::Get(SettingsKeys::DXColor), "16777216"},
        {SettingsLayout::Get(SettingsKeys::CallsignBackground, 1), "-1"},
        {SettingsLayout::Get(SettingsKeys::RotorModel), "13"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key.Path().toStdString() + " = " + r.stored);
        // The previous row's window has to go while its own home is still in place, so that its
        // save cannot land in the new one.
        TarvelConfig::Unload();
        // Assigning the new home directly would build it first and destroy the old one afterwards,
        // and the old one's clean-up would then undo the environment the new one had just set.
        home_.reset();  // the old home puts the environment back first
        home_ = std::make_unique<TempHome>();
        Platform::SettingsStore::DropCache();
        Common::Initialize();
        Store(r.key.section, r.key.key, r.stored);
        // Keys on either side of the damaged one still load.
        Store("Configuration", "XCVRSplit", "0");
        // Like the split setting above, this differs from its default (16777215), so finding 123
        // after the load proves that the key was read and not just defaulted.
        Store("Colors", "CallsignBackground0", "123");
        Store("Rotor", "RotorBand16", "0");

        TarvelConfig* c = TarvelConfig::Load();
        const auto& k = r.key;
        EXPECT_EQ(Shown(c, k), k.defaultValue);
        // The two counts belong together: one line names the damaged key, and one error in total
        // means that none of the other keys was reported.
        EXPECT_EQ(LogLinesWith(QStringLiteral("key = ") + k.Path()), 1);
        EXPECT_EQ(LogLinesWith("program error"), 1);
        EXPECT_FALSE(c->XcvrSplitCheck->isChecked());
        EXPECT_EQ(c->GetBackgroundColor(0), 123);
        EXPECT_FALSE(c->RotateBand[16]->isChecked());
    }
}

// Section and key are both written in another case than the window uses. The values differ from
// the defaults, "1" and checked, so a lookup that missed them would show the default and fail.
TEST_F(ConfigTest, KeyNamesCompareWithoutCase) {
    ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "CONFIGURATION", "spotlifetime", "3"));
    ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "filters", "MODEFILTER7", "0"));
    TarvelConfig* c = TarvelConfig::Load();
    EXPECT_EQ(c->SpotLifetime->text(), "3");
    EXPECT_FALSE(c->ModeCheck[7]->isChecked());
}

// Nothing is changed between load and unload, so any value found afterwards comes from the
// window's own saving. The loop accepts an owned key that is absent; the two checks at the end
// make sure that defaults really were written.
TEST_F(ConfigTest, SaveWritesOnlyTheKeysThisWindowOwnsAndNoGarbage) {
    TarvelConfig::Load();
    TarvelConfig::Unload();
    Platform::SettingsStore::DropCache();
    for (const auto& k : SettingsLayout::All()) {
        // Stored takes a section and a key but no program name, so entries of other programs
        // cannot be looked up here.
        if (k.app != QLatin1String("Tarvel")) continue;
        const QString v = Stored(k.section, k.key);
        // A key counts as this window's own when it is both loaded and saved; one that lacks
        // either must not appear in the store.
        const bool ownedHere = k.save != SettingsLayout::Save::No && k.load != SettingsLayout::Load::No;
        if (!ownedHere) {
            EXPECT_EQ(v, "<absent>") << k.Path().toStdString();
        } else if (v != "<absent>") {
            EXPECT_EQ(v, k.defaultValue) << k.Path().toStdString();
        }
    }
    // Whatever the controls held before, the store has every default now.
    EXPECT_EQ(Stored("Filters", "ModeFilter32"), "1");
    EXPECT_EQ(Stored("Configuration", "SpotLifetime"), "1");
}

// A load that stops half-way reports its step; what it did load is still
// saved, and nothing it did not reach is written.
TEST_F(ConfigTest, AFailedLoadReportsItsStepAndSavesOnlyWhatItLoaded) {
    // Stored as "0" so that the "1" expected at the end can only come from the box checked after
    // the failed load.
    Store("Filters", "BandFilter5", "0");
    // The load calls this hook when it sets the DX colour, so raising here stops it at a known
    // step. The hook has to be in place before Load.
    TarvelConfig::GetHooks().setDXColor = [](quint32) { Common::Raise(Common::kOverflow); };
    // Load still hands back the window after the failure, and its controls can be used.
    TarvelConfig* c = TarvelConfig::Load();
    EXPECT_EQ(LogLinesWith("TarvelConfig.Form_Load, state = 11"), 1);
    EXPECT_TRUE(c->SolarPositionDateTime->text().isEmpty());  // step 13 never ran
    c->SpotCheck[5]->setChecked(true);
    TarvelConfig::Unload();
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Filters", "BandFilter5"), "1");
    // The load stopped before this key, so its control never received a stored value; saving it
    // would put an unloaded value into the store.
    EXPECT_EQ(Stored("Colors", "CallsignBackground0"), "<absent>");
}

// The zoom is held by the getter, the scroll bar and the label. All three must agree on 7 after
// the load, and saving must write 7 back although only the lifetime was edited.
TEST_F(ConfigTest, UnloadSavesOnceAndAStoredZoomComesBackUnchanged) {
    Store("Configuration", "MapQuestZoom", "7");
    TarvelConfig* c = TarvelConfig::Load();
    EXPECT_EQ(c->GetMapQuestZoom(), 7);
    EXPECT_EQ(c->MapQuestScroll->value(), 7);
    EXPECT_EQ(c->MapQuestZoomValue->text(), "7");
    c->SpotLifetime->setText("4");
    TarvelConfig::Unload();
    TarvelConfig::Unload();  // a second unload does nothing
    // Find looks for the window without making one; Load would build a new window here.
    EXPECT_EQ(TarvelConfig::Find(), nullptr);
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Configuration", "MapQuestZoom"), "7");
    EXPECT_EQ(Stored("Configuration", "SpotLifetime"), "4");
}

// Saved under a comma locale, read under a point locale and back: the
// lifetime survives each restart, and old files that hold a comma read too.
TEST_F(ConfigTest, TheSpotLifetimeSurvivesARestartUnderAnotherLocale) {
    // Set before the load, because the window shows and reads the lifetime with the separator of
    // the moment.
    SetDecimalSeparator(QLatin1Char(','));
    TarvelConfig::Load()->SpotLifetime->setText("1,5");
    TarvelConfig::Unload();
    Platform::SettingsStore::DropCache();
    // The stored form has a point although "1,5" was typed, which is what lets a later start under
    // either separator read it.
    EXPECT_EQ(Stored("Configuration", "SpotLifetime"), "1.5");

    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(TarvelConfig::Load()->SpotLifetime->text(), "1.5");
    // Each step needs this unload: while a window is alive, Load returns that same window, with
    // the text it already has.
    TarvelConfig::Unload();

    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(TarvelConfig::Load()->SpotLifetime->text(), "1,5");
    TarvelConfig::Unload();

    // Written after the unload, so that no open window can save its own lifetime over it.
    Store("Configuration", "SpotLifetime", "2,5");  // as written before, under a comma locale
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(TarvelConfig::Load()->SpotLifetime->text(), "2.5");
    // A comma is accepted as a number and not treated as damage, so the load logs nothing about
    // the key, unlike a value such as "abc".
    EXPECT_EQ(LogLinesWith("SpotLifetime"), 0);
}

TEST_F(ConfigTest, ClosingOnlyHidesAndEveryValueStaysLive) {
    TarvelConfig* c = TarvelConfig::Load();
    // Load leaves the window hidden, so without this the visibility check after the close would
    // prove nothing.
    c->show();
    c->SpotLifetime->setText("6");
    QCloseEvent close;
    // sendEvent delivers the close before it returns, so the checks can follow at once.
    QCoreApplication::sendEvent(c, &close);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(TarvelConfig::Load(), c);
    EXPECT_EQ(c->SpotLifetime->text(), "6");
}

// The kinds are 0 and 1, which makes 2 the first one out of range. The caller gets 0 back, and the
// fault goes to the log once.
TEST_F(ConfigTest, ABackgroundKindOutOfRangeGivesZeroAndOneReport) {
    TarvelConfig* c = TarvelConfig::Load();
    EXPECT_EQ(c->GetBackgroundColor(2), 0);
    EXPECT_EQ(LogLinesWith("TarvelConfig.GetBackgroundColor"), 1);
}

// The load's own change handling: keys saved again, the rest told once.
TEST_F(ConfigTest, TheLoadRunsTheChangeHandlingOfTheControlsItSets) {
    // Starts at 0 so that 65280 can only have come through the hook. The hook refers to this
    // local, so it must not be called once the test has ended.
    quint32 dxColor = 0;
    TarvelConfig::GetHooks().setDXColor = [&](quint32 color) { dxColor = color; };
    Store("Configuration", "QTHLocation", "5");
    Store("Configuration", "BrowserPathname", "/usr/bin/web");
    Store("Colors", "DXColor", "65280");
    // Set in Common and not in the store: the check box has to take its state from there.
    Common::SetDualMonitor(true);

    TarvelConfig* c = TarvelConfig::Load();
    EXPECT_EQ(TarvelModule::GetQTHLocation(), 5);
    EXPECT_EQ(Common::GetBrowserPathname(), "/usr/bin/web");
    EXPECT_TRUE(c->DualMonitorCheck->isChecked());
    EXPECT_EQ(dxColor, 65280u);
    EXPECT_FALSE(c->DXAtlasDisplayLabelDetailsCheck->isEnabled());  // labels off by default
    // The window has not been unloaded yet and the test stored neither of the next two keys, so
    // finding them shows that the load itself wrote them.
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Configuration", "DXSpotDiameter"), "100");
    EXPECT_EQ(Stored("Configuration", "GoogleZoom"), "10");

    // The operator's changes reach the services that own them.
    c->QTHLocationButton[7]->setChecked(true);
    // The new choice must arrive at once, without waiting for an unload.
    EXPECT_EQ(TarvelModule::GetQTHLocation(), 7);
    c->LogDebugInfo->setChecked(true);
    EXPECT_TRUE(Common::DebugEnabled());
    c->LogDebugInfo->setChecked(false);
    EXPECT_FALSE(Common::DebugEnabled());
    Platform::SettingsStore::DropCache();
    // Read before the unload, so the "0" was written when the box was cleared and not by the
    // closing save.
    EXPECT_EQ(Stored("Configuration", "DiagMode"), "0");
    TarvelConfig::Unload();
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Configuration", "QTHLocation"), "7");
}

TEST_F(ConfigTest, TheRotatorSectionIsLeftToRotatorControlOnceItTakesOver) {
    Store("Rotor", "RotorModel", "3");
    // Must be set before Load, since it keeps the load from reading the section as well as the
    // unload from writing it.
    TarvelConfig::GetHooks().rotorKeysOwnedElsewhere = true;
    TarvelConfig* c = TarvelConfig::Load();
    // -1 means that no button is chosen: the stored 3 was not loaded.
    EXPECT_EQ(TarvelConfig::SelectedIndex(c->RotorModelButton), -1);
    // A real change in the window, to show that even an edited control leaves the stored 3 alone.
    c->RotorModelButton[5]->setChecked(true);
    TarvelConfig::Unload();
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Rotor", "RotorModel"), "3");
}

// Two copies on one settings file: this window's close writes only what
// changed in it, so a box another copy changed and saved meanwhile (a
// process of its own here) keeps that copy's value.
TEST_F(ConfigTest, AtCloseOnlyWhatChangedHereIsWrittenOverAnotherCopysSave) {
    // Both values are stored before the load, so the window starts from "0" and "1" and has
    // something to compare with at its close.
    Store("Configuration", "BoldProgressData", "0");
    Store("Configuration", "SpotLifetime", "1");
    TarvelConfig* c = TarvelConfig::Load();
    // The child inherits the environment and therefore saves to the same settings file, but
    // nothing it changes in memory reaches this process.
    const pid_t other = ::fork();
    // The child must leave through _exit: returning would run the rest of the test and its
    // clean-up a second time, on files the parent still uses.
    if (other == 0) {
        const bool ok = Platform::SettingsStore::SaveMany("Tarvel", "Configuration",
                                                          {{"BoldProgressData", "1"}, {"SpotLifetime", "2"}});
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(other, 0);
    int status = -1;
    // Waiting fixes the order: the other copy's save is finished before this window is edited and
    // closed.
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    // A failed check in the child would not be seen here, so its exit status carries the result of
    // the save.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    c->SpotLifetime->setText("4");  // changed here: this copy's value is written
    TarvelConfig::Unload();
    Platform::SettingsStore::DropCache();
    // Loaded as "0" and not touched here, so writing every control back would have replaced the
    // other copy's "1". The lifetime was changed on both sides, and the later save, "4", wins over
    // "2".
    EXPECT_EQ(Stored("Configuration", "BoldProgressData"), "1");
    EXPECT_EQ(Stored("Configuration", "SpotLifetime"), "4");
}
