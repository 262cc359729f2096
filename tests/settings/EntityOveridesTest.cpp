// Callsign entity overrides: the sixteen rows, their seeding from the
// spot-collecting program's area, peers' changes and the re-resolution of
// the callsign the main window shows.
#include "ConfigTestSupport.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

namespace {

// An entity with current false has ended: it is left out of the lists, but its code still leads to
// a prefix.
struct Entity {
    const char* name;
    int code;
    const char* prefix;
    bool current;
};
// A few rows of a DXCC table, not in name order, one of them ended.
const Entity kEntities[] = {
    {"Norway", 266, "LA", true},
    {"Fed. Rep. of Germany", 230, "DL", true},
    {"German Democratic Republic", 229, "Y2", false},
    {"aland Islands", 5, "OH0", true},
    {"Austria", 206, "OE", true},
};

// Answers the window's entity questions from kEntities and records the lookups, QSL requests and
// panel clears it asks for, so a test can count the effects of a row's change without a main
// window.
class OverideTest : public ConfigTest {
protected:
    void SetUp() override {
        // The base must run first, since it resets the hooks and would wipe those set below.
        ConfigTest::SetUp();
        auto& h = TarvelConfig::GetHooks();
        h.dxccEntities = [] {
            std::vector<OverideEntity> v;
            for (const Entity& e : kEntities) v.push_back({e.name, e.code, e.current});
            return v;
        };
        h.countryCodePrefix = [](int code) {
            for (const Entity& e : kEntities)
                if (e.code == code) return QString(e.prefix);
            // An empty prefix means the code is unknown; the window then treats the row as having
            // no entity.
            return QString();
        };
        h.entityNameOfPrefix = [](const QString& prefix) {
            for (const Entity& e : kEntities)
                if (prefix == e.prefix) return QString(e.name);
            return QString();
        };
        h.shownCallsign = [this] { return shown; };
        // The lookup calls back into the window that caused it: a matching override row wins, and
        // only an empty answer falls to resolvedByRules, which is itself empty unless a test fills
        // it. With "DL0ABC" set to Norway, looking up "dl0abc" gives "LA".
        h.getCallInfo = [this](const QString& call) {
            lookups << call;
            TarvelConfig* c = TarvelConfig::Load();
            const QString p = c->GetOveridePrefix(call);
            return p.isEmpty() ? resolvedByRules : p;
        };
        h.requestQSLInfo = [this](const QString& call) { qslRequests << call; };
        h.clearInfo = [this] { ++clears; };
    }
    // Needs the rows built, because the combo pointers are null before that. A name missing from
    // the list gives -1, which clears the selection instead of choosing an entry.
    int Select(TarvelConfig* c, int row, const QString& name) {
        const int at = c->EntityOverideCombo[row]->findText(name);
        c->EntityOverideCombo[row]->setCurrentIndex(at);
        return at;
    }

    QString shown;
    QString resolvedByRules;
    QStringList lookups;
    QStringList qslRequests;
    int clears = 0;
};

}  // namespace

TEST_F(OverideTest, ListsHoldTheCurrentEntitiesSortedWithoutCaseAfterAnEmptyEntry) {
    TarvelConfig* c = TarvelConfig::Load();
    c->InitializeEntityOverides();
    // "aland Islands" would come after "Norway" if case counted. The German Democratic Republic is
    // missing because it has ended.
    const QStringList expected = {"", "aland Islands", "Austria", "Fed. Rep. of Germany", "Norway"};
    for (QComboBox* combo : c->EntityOverideCombo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        EXPECT_EQ(items, expected);
        EXPECT_EQ(combo->itemData(0).toInt(), 0);
        // Each item carries its entity code as data, so position 4 answers 266; the empty entry
        // answers 0.
        EXPECT_EQ(combo->itemData(4).toInt(), 266);
    }
}

// Rows 2 and 5 hold the same call with different entities, so "LA" rather than "OE" shows that the
// lower row decides. The longer and shorter calls show that neither a suffix nor a partial call
// matches, and row 7 shows that a call without an entity overrides nothing.
TEST_F(OverideTest, LookupsAreExactAndTheFirstMatchingRowWins) {
    TarvelConfig* c = TarvelConfig::Load();
    c->InitializeEntityOverides();
    c->SpecialCall[2]->setText("dl0abc");
    Select(c, 2, "Norway");
    c->SpecialCall[5]->setText("DL0ABC");
    Select(c, 5, "Austria");
    c->SpecialCall[7]->setText("OE2XYZ");  // no entity chosen for this row
    struct Row {
        const char* call;
        const char* prefix;
    } rows[] = {
        {"DL0ABC", "LA"}, {"dl0abc", "LA"}, {"DL0ABC/P", ""}, {"DL0AB", ""}, {"", ""}, {"OE2XYZ", ""}, {"K1ABC", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(c->GetOveridePrefix(r.call), r.prefix) << r.call;
    EXPECT_EQ(c->EntityOverides(2).SpecialCall, "DL0ABC");
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Overides", "SpecialCall2"), "DL0ABC");
    EXPECT_EQ(Stored("Overides", "EntityOveride2"), "266");
    // This box holds the list position, not the code that is stored: Norway is entry 4 and is
    // saved as 266.
    EXPECT_EQ(c->EntityOveride[2]->text(), "4");
}

TEST_F(OverideTest, ACallsignTypedInLowerCaseShowsInUpperCase) {
    TarvelConfig* c = TarvelConfig::Load();
    c->InitializeEntityOverides();
    for (const char* ch : {"d", "l", "1", "/"}) {
        // The key code is 0 and only the text is set, so the box has to go by the character it
        // receives.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(ch));
        QCoreApplication::sendEvent(c->SpecialCall[0], &press);
    }
    EXPECT_EQ(c->SpecialCall[0]->text(), "DL1/");
}

TEST_F(OverideTest, TheFirstStartTakesTheSiblingsRowsAndKeepsThemAfterwards) {
    WriteSiblingFile("Brindle", "[Overides]\nSpecialCall0=tx5abc\nEntityOveride0=266\nSpecialCall1=OE9X\n");
    TarvelConfig* c = TarvelConfig::Load();
    c->InitializeEntityOverides();
    // Seeded text is shown as the sibling wrote it; the upper case appears in the stored copy and
    // in the lookup.
    EXPECT_EQ(c->SpecialCall[0]->text(), "tx5abc");
    EXPECT_EQ(c->EntityOverideCombo[0]->currentText(), "Norway");
    EXPECT_EQ(c->GetOveridePrefix("TX5ABC"), "LA");
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Overides", "SpecialCall0"), "TX5ABC");
    EXPECT_EQ(Stored("Overides", "EntityOveride0"), "266");
    // Row 1 has no entity in the sibling's file, yet its callsign is taken over too.
    EXPECT_EQ(Stored("Overides", "SpecialCall1"), "OE9X");

    // The sibling changes its rows; ours stay as saved.
    TarvelConfig::Unload();
    WriteSiblingFile("Brindle", "[Overides]\nSpecialCall0=ZZ9ZZ\nEntityOveride0=206\n");
    c = TarvelConfig::Load();
    c->InitializeEntityOverides();
    // The text now comes from this program's own area, where it was saved in upper case, which
    // also shows that the sibling was not read again.
    EXPECT_EQ(c->SpecialCall[0]->text(), "TX5ABC");
    EXPECT_EQ(c->GetOveridePrefix("TX5ABC"), "LA");
    EXPECT_EQ(c->GetOveridePrefix("ZZ9ZZ"), "");
}

TEST_F(OverideTest, StoredCodesThatNameNoListedEntity) {
    struct Row {
        const char* stored;
        const char* prefix;  // the slot's prefix afterwards
        int position;        // the list's selection
    } rows[] = {
        {"229", "Y2", -1},  // ended: the override keeps working, the list shows nothing
        {"999", "", 0},     // unknown code
        {"abc", "", 0},     // not a number
        {"230x", "DL", 3},  // leading number
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        // Unloading before storing gives each case a newly built window, so its slot comes from
        // the stored pair alone.
        TarvelConfig::Unload();
        Store("Overides", "SpecialCall4", "4U1ITU");
        Store("Overides", "EntityOveride4", r.stored);
        TarvelConfig* c = TarvelConfig::Load();
        c->InitializeEntityOverides();
        EXPECT_EQ(c->GetOveridePrefix("4U1ITU"), r.prefix);
        // "230x" is read as 230, Germany, which stands at position 3 after the empty entry, aland
        // Islands and Austria.
        EXPECT_EQ(c->EntityOverideCombo[4]->currentIndex(), r.position);
    }
}

TEST_F(OverideTest, ChangingTheShownCallsignsRowLooksItUpAgain) {
    TarvelConfig* c = TarvelConfig::Load();
    c->InitializeEntityOverides();
    shown = "dl0abc";
    // Filling the rows already calls the hooks, so the records are emptied to count only what
    // follows.
    lookups.clear();
    clears = 0;
    c->SpecialCall[3]->setText("DL0ABC");  // no entity yet: the rules decide, and find nothing
    EXPECT_EQ(lookups, QStringList{"dl0abc"});
    EXPECT_EQ(clears, 1);
    Select(c, 3, "Norway");
    EXPECT_EQ(lookups.size(), 2);
    // The second lookup finds "LA" through the row, and only a lookup that finds something asks
    // for QSL details; the first one cleared the panel instead.
    EXPECT_EQ(qslRequests, QStringList{"dl0abc"});

    // Another row's change leaves the shown callsign alone.
    c->SpecialCall[9]->setText("K1ABC");
    Select(c, 9, "Austria");
    EXPECT_EQ(lookups.size(), 2);

    // A peer sets the text in lower case: the row still matches the shown call.
    c->SpecialCall[3]->setText("dl0abc");
    EXPECT_EQ(lookups.size(), 3);
}

TEST_F(OverideTest, AtStartUpEachEmptyRowBlanksTheEmptyPanelOnce) {
    TarvelConfig* c = TarvelConfig::Load();
    Store("Overides", "SpecialCall6", "TX5ABC");
    Store("Overides", "EntityOveride6", "266");
    c->InitializeEntityOverides();
    // No callsign is shown, so each row with an empty call matches the empty panel and clears it.
    // Row 6 holds a call and does not match, which leaves one clear fewer than there are rows.
    EXPECT_EQ(clears, TarvelConfig::kOverideRows - 1);
    EXPECT_TRUE(qslRequests.isEmpty());
}

// Left by the start for later, the rows are filled by the first reader;
// that fill pumps no events, as it may run inside a lookup or a peer's
// command (a queued command served meanwhile would run twice).
TEST_F(OverideTest, AScheduledFillRunsAtTheFirstReadWithoutPumpingEvents) {
    Store("Overides", "SpecialCall6", "TX5ABC");
    Store("Overides", "EntityOveride6", "266");
    TarvelConfig* c = TarvelConfig::Load();
    c->ScheduleEntityOverides();
    EXPECT_TRUE(c->EntityOveridesPending());
    EXPECT_EQ(c->SpecialCall[6], nullptr) << "the rows are built by their first reader";
    bool pumped = false;
    // A zero timer fires only when events are served, so the flag reveals any pumping during the
    // read below. Serving events at the end proves that the timer was really waiting.
    QTimer::singleShot(0, c, [&pumped] { pumped = true; });
    EXPECT_EQ(c->GetOveridePrefix("TX5ABC"), "LA");
    EXPECT_FALSE(c->EntityOveridesPending());
    EXPECT_EQ(c->SpecialCall[6]->text(), "TX5ABC");
    EXPECT_EQ(clears, TarvelConfig::kOverideRows - 1);  // as at start
    EXPECT_FALSE(pumped);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pumped);
}

TEST_F(OverideTest, APeerSelectingPositionZeroRemovesTheRowsEntity) {
    Store("Overides", "SpecialCall1", "TX5ABC");
    Store("Overides", "EntityOveride1", "266");
    TarvelConfig* c = TarvelConfig::Load();
    c->InitializeEntityOverides();
    ASSERT_EQ(c->GetOveridePrefix("TX5ABC"), "LA");
    // Position 0 is the empty entry, whose code is 0. The row keeps its callsign but no longer
    // overrides, and "0" is stored rather than the key being removed.
    c->EntityOverideCombo[1]->setCurrentIndex(0);
    EXPECT_EQ(c->GetOveridePrefix("TX5ABC"), "");
    EXPECT_EQ(c->EntityOveride[1]->text(), "0");
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Overides", "EntityOveride1"), "0");
}
