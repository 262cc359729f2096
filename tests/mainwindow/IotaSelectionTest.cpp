/*
 * Checks what happens in the main window when an IOTA reference is typed and Return pressed.
 * Before the window starts, the base fixture writes a small IOTA database and wires it to the box;
 * the tests then type references through one helper and read the boxes, the designated position,
 * the error log and the recorded messages. Two derived fixtures first alter the DXCC table, one
 * setting a field to Null and the other dropping its column, so that the same Fiji selection meets
 * a field it cannot read.
 */
#include "MainWindowFixture.h"

#include "app/wiring/Wiring.h"
#include "core/GeodesyState.h"
#include "mainwindow/PositionSelection.h"
#include "reference/DXIOTAModule.h"

#include <QPushButton>

// Lets GoogleTest print a QString as text in a failed comparison. It is found by
// argument-dependent lookup, so it has to sit in the global namespace with QString and not in the
// unnamed one below.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class IotaSelectionTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        auto db = Platform::Database::Create(home_.programFolder() + "/Databases/IOTA.mdb");
        // The rows differ in what the selection must cope with: entity number 176 is found in the
        // DXCC table, 999 and 9999 yield no prefix, and Null and the empty string leave no number
        // at all. Fiji's longitudes span the 180 degree meridian, and one lat1 holds text where a
        // number belongs.
        db->ExecuteScript(
            "CREATE TABLE Location (tag TEXT(6), DXCCID TEXT(4), Name TEXT(80), Status TEXT(20), Notes TEXT(200),"
            " lat1 REAL, lat2 REAL, lon1 REAL, lon2 REAL);"
            "CREATE TABLE Settings (Version TEXT(20));"
            "INSERT INTO Settings VALUES ('fixture-1');"
            "INSERT INTO Location VALUES ('OC-001', '176', 'Fiji Islands', '', '', -16.0, -19.5, 177.0, -178.0);"
            "INSERT INTO Location VALUES ('AF-099', NULL, 'Nowhere Rocks', '', 'an atoll', 1.0, 3.0, 10.0, 12.0);"
            "INSERT INTO Location VALUES ('AS-100', '999', 'Lost Isles', '', '', 10.0, 12.0, 100.0, 102.0);"
            "INSERT INTO Location VALUES ('AF-001', '9999', 'Far Rock', '', '', 20.0, 22.0, 30.0, 32.0);"
            "INSERT INTO Location VALUES ('AN-001', '', 'Ice Shelf', 'verified', '', -70.0, -72.0, 0.0, 2.0);"
            "INSERT INTO Location VALUES ('AF-002', '', 'Text Rock', '', '', 'north', 3.0, 10.0, 12.0);");
        db->Close();
        Wiring::WireReferenceEditor();  // the IOTA database and the IOTA box, as the program joins them
    }
    // The IOTA module is reached through static calls, so its state would outlast this window and
    // reach the next test; it is reset once the fixture has been torn down.
    void TearDown() override {
        MainWindowFixture::TearDown();
        DXIOTAModule::ResetForTests();
    }
    // Setting the text alone is not enough here: the Return key press is what submits the
    // reference, as an operator would.
    void Enter(const QString& typed) {
        c().IOTA->setText(typed);
        PressKey(c().IOTA, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
};

// Typed forms are normalised to two letters, a dash and three digits, so "oc1" becomes OC-001. A
// group in the table fills the panel; a reference that is not held, or not valid, only empties it
// and leaves the entity number and longitude alone.
TEST_F(IotaSelectionTest, ReferencesSelectTheirGroupOrOnlyClearThePanel) {
    ASSERT_TRUE(DXIOTAModule::IsOpen());
    EXPECT_EQ(c().IOTAStatus->toolTip(), "IOTA database version fixture-1");
    struct Case {
        const char* typed;
        const char* box;       // the IOTA box afterwards
        const char* region;
        const char* prefix;
        const char* code;      // the entity-number box ("keep" = unchanged)
        const char* cq;
        const char* status;
        const char* longitude;
    } cases[] = {
        {"oc1", "OC-001", "Fiji Islands", "3D2", "176", "32", "IOTA", " 179  30' E"},
        {"EU-005", "EU-005", "", "", "keep", "", "IOTA", "keep"},     // valid, not held
        {"eu 7", "EU-007", "", "", "keep", "", "IOTA", "keep"},
        {"EU-1234", "EU-1234", "", "", "keep", "", "IOTA", "keep"},   // invalid: left as typed
        {"AF-99", "AF-099", "Nowhere Rocks", "", "keep", "", "IOTA", " 11  0' E"},
        {"AS-100", "AS-100", "Lost Isles", "", "999", "", "IOTA", " 101  0' E"},
        {"AF-1", "AF-001", "Far Rock", "", "9999", "", "IOTA", " 31  0' E"},  // shown whole, not cut to 3
        {"AN-1", "AN-001", "Ice Shelf", "", "keep", "", "IOTA (verified)", " 1  0' E"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        // A number that no row uses, so an untouched box can be told from one written again.
        c().DXCCID->setText("777");
        // Read anew for each row, because "keep" means the longitude left by the row before:
        // EU-005 must still show Fiji's.
        const QString longitudeBefore = c().SelectedLongitude->text();
        // Gives the selection a callsign to clear; without it the empty Prefix expected below
        // would prove nothing.
        c().Prefix->setText("W1AW");
        Enter(k.typed);
        EXPECT_EQ(c().IOTA->text(), k.box);
        EXPECT_EQ(c().Location->text(), k.region);
        EXPECT_EQ(c().DXCC->currentText(), k.prefix);
        EXPECT_EQ(c().DXCCID->text(), QString(k.code) == "keep" ? QString("777") : QString(k.code));
        EXPECT_EQ(c().CQ->text(), k.cq);
        EXPECT_EQ(c().IOTAStatus->text(), k.status);
        EXPECT_EQ(c().SelectedLongitude->text(), QString(k.longitude) == "keep" ? longitudeBefore : QString(k.longitude));
        EXPECT_EQ(c().Prefix->text(), "");
        // Demands a disabled map button only where the row expects no prefix; for Fiji this line
        // passes either way.
        EXPECT_FALSE(c().DXCCMapCmd->isEnabled() && QString(k.prefix).isEmpty());
        EXPECT_TRUE(c().SpotCmd->isEnabled());
        EXPECT_TRUE(c().GoogleCmd->isEnabled());
    }
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("|").toStdString();
}

// A grid typed before leaves no half-minute in the group's centre (Fiji's
// 17 45' S lies on a subsquare's edge).
TEST_F(IotaSelectionTest, AGridTypedBeforeDoesNotMoveTheGroup) {
    Enter("OC-001");
    // The reference result, taken with no grid typed beforehand.
    const QString alone = c().SelGrid->text();
    for (const char* grid : {"FN31pr", "FN31pt"}) {
        SCOPED_TRACE(grid);
        c().SelGrid->setText(QString::fromLatin1(grid));
        PressKey(c().SelGrid, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // Makes sure the typed grid really left seconds behind, otherwise the check for zero after
        // the selection would pass for nothing.
        ASSERT_NE(TarvelModule::CurrentPosition().Latitude.Seconds, 0);
        Enter("OC-001");
        EXPECT_EQ(c().SelGrid->text(), alone);
        EXPECT_EQ(TarvelModule::CurrentPosition().Latitude.Seconds, 0);
    }
}

// A group whose box is no number designates no position: none stays none
// (not 0 degrees 0 minutes), and one designated before stays, its headings
// shown again. The log names the group and the value.
TEST_F(IotaSelectionTest, AGroupWhoseBoxIsNoNumberKeepsThePosition) {
    // The first half depends on starting with no position designated.
    ASSERT_FALSE(TarvelModule::CurrentLocationSelected());
    const QString noLongitude = c().SelectedLongitude->text();
    Enter("AF-2");
    EXPECT_EQ(c().Location->text(), "Text Rock");
    EXPECT_FALSE(TarvelModule::CurrentLocationSelected());
    EXPECT_EQ(c().SelectedLongitude->text(), noLongitude);
    EXPECT_TRUE(ErrorLogText().contains("DXIOTAModule.GetIOTAPosition: group AF-002 of the IOTA database " +
                                        DXIOTAModule::Pathname() +
                                        ": its lat1 \"north\" is not a number; the designated position is kept"))
        << ErrorLogText().toStdString();
    Enter("OC-001");
    const QString fiji = c().SelectedLongitude->text();
    const QString heading = c().ShortPath->text();
    // An empty heading here would make the later comparison of headings meaningless.
    ASSERT_FALSE(heading.isEmpty());
    Enter("AF-2");
    EXPECT_TRUE(TarvelModule::CurrentLocationSelected());
    EXPECT_EQ(c().SelectedLongitude->text(), fiji);
    EXPECT_EQ(c().ShortPath->text(), heading);
    // The bad value is logged as a finding about the data and must not also surface as a program
    // error.
    EXPECT_FALSE(ErrorLogText().contains("program error")) << ErrorLogText().toStdString();
}

TEST_F(IotaSelectionTest, NotesTurnTheStatusBoxPurpleWithThemInItsTooltip) {
    Enter("AF-099");
    EXPECT_EQ(c().IOTAStatus->text(), "IOTA");
    // The purple belongs to the notes: AF-099 has them, and its status text stays plain "IOTA"
    // because its Status field is empty.
    EXPECT_EQ(c().IOTAStatus->palette().color(QPalette::Text), QColor(192, 0, 192));
    EXPECT_EQ(c().IOTAStatus->toolTip(), "IOTA database version fixture-1: an atoll");
    Enter("OC-001");  // the next selection resets the look
    EXPECT_EQ(c().IOTAStatus->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(c().IOTAStatus->toolTip(), "IOTA database version fixture-1");
}

// A Null field in the entity's row: that box stays empty, the rest of
// the selection goes on, and the dropped failure leaves a trace line.
class IotaSelectionNullFieldTest : public IotaSelectionTest {
protected:
    // Country code 176 is the entity number stored with OC-001, so the Null lies in the very row
    // that selecting Fiji reads.
    void BeforeStart() override {
        IotaSelectionTest::BeforeStart();
        auto db = Platform::Database::Open(home_.programFolder() + "/Databases/DXCC.mdb");
        db->ExecuteScript("UPDATE DXCC SET DXCCSearch = NULL WHERE CountryCode = 176;");
        db->Close();
    }
    // The debug switch is set through a static call and would otherwise stay on for later tests.
    void TearDown() override {
        Common::SetDebug(false);
        IotaSelectionTest::TearDown();
    }
};

TEST_F(IotaSelectionNullFieldTest, AFieldThatCannotBeReadIsSkippedWithATrace) {
    Common::SetDebug(true);
    Enter("OC-001");
    EXPECT_EQ(c().Location->text(), "Fiji Islands");
    EXPECT_EQ(c().DXCC->currentText(), "3D2");
    EXPECT_EQ(c().CQ->text(), "32");
    EXPECT_EQ(c().Search->text(), "");  // cleared with the panel, not filled
    // Exactly one trace is expected, naming the field, so a repeated report or a second skipped
    // field of that name would fail.
    EXPECT_EQ(ErrorLogText().count("ignored error 94 in TarvelModule.SelectIOTATag, field DXCCSearch: Invalid use of Null"),
              1)
        << ErrorLogText().toStdString();
    EXPECT_FALSE(ErrorLogText().contains("program error")) << ErrorLogText().toStdString();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("|").toStdString();
}

// A column the entity's table lacks is no Null: the box stays empty and the
// selection goes on, but the failure is reported.
class IotaSelectionMissingFieldTest : public IotaSelectionTest {
protected:
    // The whole column goes, so the lookup of the field itself fails, unlike the Null case where
    // the field exists but holds no value.
    void BeforeStart() override {
        IotaSelectionTest::BeforeStart();
        auto db = Platform::Database::Open(home_.programFolder() + "/Databases/DXCC.mdb");
        db->ExecuteScript("ALTER TABLE DXCC DROP COLUMN DXCCSearch;");
        db->Close();
    }
};

TEST_F(IotaSelectionMissingFieldTest, AFieldTheTableLacksIsReportedAndTheRestStillShows) {
    Enter("OC-001");
    EXPECT_EQ(c().Location->text(), "Fiji Islands");
    EXPECT_EQ(c().CQ->text(), "32");
    EXPECT_EQ(c().Search->text(), "");
    // Debug is not switched on in this test: the missing column has to reach the log as a program
    // error without it.
    EXPECT_TRUE(ErrorLogText().contains("program error 3265 in module TarvelModule.SelectIOTATag, field DXCCSearch"))
        << ErrorLogText().toStdString();
}

}  // namespace
