// The built seed database and callsign resolution on it.
#include "ReferenceFixture.h"

#include "reference/CallsignResolution.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <chrono>
#include <thread>

using namespace DXCCdataModule;
using Platform::SeekOp;

namespace {

// Each token of the country file's prefix lists with its line's fields, as
// the file gives them (read here apart from the builder, as its oracle).
template <class F>
void forEachCountryFileToken(F&& each) {
    QFile file(QStringLiteral(TARVEL_SOURCE_DIR "/data/cty.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(u',');
        if (f.size() != 10) continue;
        QString list = f[9];
        for (const QString& token : list.remove(u';').split(u' ', Qt::SkipEmptyParts)) each(f, token);
    }
}

class SeedTest : public ReferenceTest {
protected:
    void SetUp() override {
        ReferenceTest::SetUp();
        ASSERT_TRUE(home.copySeedDatabase());
        ASSERT_TRUE(Initialize());
        InitializeDXCCRecordsets(TarvelModule::LookupRecordsets());
    }
    DXCCRecordsets& group() { return TarvelModule::LookupRecordsets(); }
    QString resolve(const QString& call) { return TarvelModule::GetCallInfo(call, group(), false); }
};

TEST_F(SeedTest, WellKnownEntitiesHaveTheirNumbersAndZones) {
    struct Case {
        const char* prefix;
        int code;
        int cq;
        int itu;
    } cases[] = {
        {"K", 291, 5, 8},     {"DL", 230, 14, 28}, {"JA", 339, 25, 45},  {"VK", 150, 30, 59}, {"ZS", 462, 38, 57},
        {"PY", 108, 11, 15},  {"3Y-B", 24, 38, 67}, {"VP8", 141, 13, 16}, {"KH6", 110, 31, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        ASSERT_TRUE(TarvelModule::SelectDXCCPrefix("", c.prefix, group(), false, false, true));
        EXPECT_EQ(group().EntityRecordset->Field("CountryCode").toInt(), c.code);
        EXPECT_EQ(group().LocationRecordset->Field("CQZone").toInt(), c.cq);
        EXPECT_EQ(group().LocationRecordset->Field("ITUZone").toInt(), c.itu);
    }
}

TEST_F(SeedTest, SeveralHundredEntitiesAllWithPointsOnTheGlobe) {
    auto dxcc = GetState().database->OpenDynaset("DXCC");
    EXPECT_GT(dxcc->RecordCount(), 300);
    auto loc = GetState().database->OpenDynaset("Location");
    int n = 0;
    for (; !loc->Eof(); loc->MoveNext(), ++n) {
        const double lat = loc->Field("Latitude").toDouble(), lon = loc->Field("Longitude").toDouble();
        EXPECT_TRUE(lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180) << qPrintable(loc->Text("Location"));
        EXPECT_FALSE(loc->Text("Location").contains('\''));
    }
    EXPECT_GE(n, dxcc->RecordCount());
    // West is negative as the database stores it.
    ASSERT_TRUE(TarvelModule::SelectDXCCPrefix("", "K", group(), false, false, true));
    EXPECT_LT(group().LocationRecordset->Field("Longitude").toDouble(), 0);
    EXPECT_GT(group().LocationRecordset->Field("Latitude").toDouble(), 0);
}

TEST_F(SeedTest, CallsResolveByTheRules) {
    struct Case {
        const char* call;
        const char* prefix;
        const char* note;
    } cases[] = {
        {"DL1ABC", "DL", "plain"},
        {" dl1abc ", "DL", "trimmed and upper-cased"},
        {"W1AW", "K", "plain"},
        {"W1AW/P", "K", "portable"},
        {"W1AW/MM", "K", "maritime mobile"},
        {"W1AW/QRP", "K", ""},
        {"W1AW/4", "K", "call area"},
        {"JA1ABC", "JA", ""},
        {"KH6XYZ", "KH6", ""},
        {"F/DL1ABC", "F", "prefix before"},
        {"DL1ABC/VE3", "VE", "prefix after"},
        {"VP8/G4ABC", "VP8", "shorter part names the place"},
        {"KG4AB", "KG4", "Guantanamo: two-letter suffix"},
        {"KG4ABC", "K", "KG4 with three letters is the US"},
        {"KA2XY", "JA", "KA2..KA9 with two letters are in Japan"},
        {"VK9/DL1ABC", "VK9N", "VK9 alone is Norfolk Island"},
        {"ZS6ABC/P", "ZS", ""},
        {"PY1ABC", "PY", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(c.call), c.prefix) << c.call << " " << c.note;
}

// Each rule on a call where it changes the answer. Without the rule the call
// would be read as the third column (a sub-entity key, a place, the call's
// own part), and the database gives that reading the fourth column: a row
// whose reading gave the rule's answer too would not show the rule at all.
TEST_F(SeedTest, EachRuleChangesTheAnswerOfItsCall) {
    struct Case {
        const char* call;
        const char* prefix;
        const char* readWithoutTheRule;
        const char* withoutTheRule;
        const char* rule;
    } cases[] = {
        {"3Y0J/P", "3Y-B", "3Y-P", "3Y-P", "portable: Bouvet's exact call stays on Bouvet, not Peter 1"},
        {"JD1ABC/M", "JD-O", "JD-M", "JD-M", "mobile: Ogasawara, not Minami Torishima"},
        {"SV1ABC/A", "SV", "SV-A", "SV-A", "alternative address: Greece, not Mount Athos"},
        {"3Y0X/B", "3Y-P", "3Y-B", "3Y-B", "beacon: Peter 1, not Bouvet"},
        {"W1AW/MM", "K", "MM", "GM", "maritime mobile: not the prefix MM of Scotland"},
        {"W1AW/QRP", "K", "QRP", "", "QRP: not a prefix of its own"},
        {"KP4ABC/2", "KP2", "KP4ABC", "KP4", "call area: the digit replaces the call's own"},
        {"3D2ABC/R", "3D2-R", "3D2ABC", "3D2", "one letter: a sub-entity of the call's entity"},
        {"FO5ABC/C", "FO-C", "FO5ABC", "FO", "one letter: Clipperton of French Polynesia"},
        {"E51ABC/N", "E5-N", "E51ABC", "E5-S", "one letter: replaces the letter of a sub-entity"},
        {"SV1ABC/Z", "SV", "Z", "", "one letter naming no sub-entity: the entity itself, not the letter as a place"},
        {"F/DL1ABC", "F", "DL1ABC", "DL", "prefix before"},
        {"DL1ABC/VE3", "VE", "DL1ABC", "DL", "prefix after"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve(c.call), c.prefix) << c.call << ": " << c.rule;
        EXPECT_EQ(resolve(c.readWithoutTheRule), QString::fromLatin1(c.withoutTheRule)) << c.call << " read as " << c.readWithoutTheRule;
        EXPECT_NE(QString::fromLatin1(c.prefix), QString::fromLatin1(c.withoutTheRule)) << c.call;
    }
}

// Every exact call of the country file, the WAE-only rows' among them,
// resolves to the entity number the file gives it.
TEST_F(SeedTest, EveryExactCallOfTheCountryFileResolvesToItsEntity) {
    int calls = 0;
    QStringList wrong;
    forEachCountryFileToken([&](const QStringList& f, const QString& token) {
        if (!token.startsWith(u'=')) return;
        const QString call = token.mid(1).section(QRegularExpression(QStringLiteral("[\\(\\[<{~]")), 0, 0);
        ++calls;
        const QString prefix = resolve(call);
        int code = -1;
        if (!prefix.isEmpty()) {
            group().EntityRecordset->Seek(SeekOp::Equal, prefix);
            if (!group().EntityRecordset->NoMatch()) code = group().EntityRecordset->Field("CountryCode").toInt();
        }
        if (code != f[2].toInt()) wrong << QStringLiteral("%1 (%2): %3 %4").arg(call, f[1], prefix).arg(code);
    });
    EXPECT_GT(calls, 18000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong, first: " << qPrintable(wrong.mid(0, 10).join("; "));
    // The calls that the WAE-only rows hold, by name.
    for (const char* call : {"IT9CKA/CA", "IT9GDS/WLK", "IT9YBL/SG", "IT9CLY/JZK"}) EXPECT_EQ(resolve(call), "I") << call;
    EXPECT_EQ(resolve("TC50TRAC/17G"), "TA");
    EXPECT_EQ(resolve("IT9ABC"), "I");  // and their prefixes
}

// Where a call lies and the time its operator keeps: its call district's
// place (a box around the district's regions) and standard offset, stored
// in hours west; a call signed "/digit" lies in that district.
TEST_F(SeedTest, ACallLiesInItsDistrictWithItsLocalTime) {
    const struct {
        const char* call;
        const char* where;
        double minLat, maxLat, minLon, maxLon;
        double hoursWest;
    } cases[] = {
        {"W1AW", "New England", 41.0, 47.5, -73.8, -66.9, 5},
        {"K6ABC", "California", 32.5, 42.0, -124.5, -114.1, 8},
        {"W1AW/6", "California, signed portable there", 32.5, 42.0, -124.5, -114.1, 8},
        {"KA2XYZ", "New York or New Jersey", 38.9, 45.1, -79.8, -71.8, 5},
        {"N9ABC", "Illinois, Indiana or Wisconsin", 36.9, 47.1, -91.6, -84.7, 6},
        {"VE3ABC", "Ontario", 41.6, 57.0, -95.2, -74.3, 5},
        {"VE7ABC", "British Columbia", 48.2, 60.0, -139.1, -114.0, 8},
        {"VE3ABC/7", "British Columbia, signed portable there", 48.2, 60.0, -139.1, -114.0, 8},
        {"VO1ABC", "the island of Newfoundland", 46.6, 51.7, -59.5, -52.6, 3.5},
        {"VO2ABC", "Labrador", 51.5, 60.4, -67.8, -55.6, 4},
        {"VK2ABC", "New South Wales", -37.6, -28.1, 140.9, 153.7, -10},
        {"VK6ABC", "Western Australia", -35.2, -13.6, 112.9, 129.0, -8},
        {"VK8ABC", "the Northern Territory", -26.0, -10.9, 129.0, 138.0, -9.5},
        {"JA8ABC", "Hokkaido", 41.3, 45.6, 139.3, 146.0, -9},
        {"ZL3ABC", "the South Island", -47.5, -40.4, 166.0, 174.5, -12},
        {"UA3ABC", "central European Russia, on Moscow time", 50.0, 59.0, 30.0, 48.0, -3},
        {"UA0KAB", "Chukotka", 62.0, 70.0, 160.0, 180.0, -12},
        {"KL7ABC", "Alaska", 51.0, 72.0, -180.0, -129.0, 9},
        {"BY1ABC", "Beijing", 39.4, 41.1, 115.4, 117.5, -8},
        {"PY1ABC", "Rio de Janeiro", -23.4, -20.7, -44.9, -40.9, 3},
        {"XE2ABC", "northern Mexico", 22.0, 32.8, -117.2, -97.1, 6},
        {"XF1ABC", "the Baja California states, for their islands", 22.8, 32.8, -117.2, -109.4, 8},
        // Komi and Perm are European Russia by their own prefixes: each at its
        // own towns, not where the zones split the whole of Russia.
        {"R9XAB", "Komi, on Moscow time", 59.2, 68.5, 45.4, 66.2, -3},
        {"R9FAB", "Perm Krai", 56.0, 61.7, 51.7, 59.5, -5},
        {"R100KOMI", "Komi, a single call of its zones", 59.2, 68.5, 45.4, 66.2, -3},
        // UA0I's zones hold no town of its district: Magadan's, not Sakha's.
        {"UA0IAB", "Magadan Oblast", 58.5, 66.5, 145.0, 163.0, -11},
        // The letter after the digit names the federal subject, each at its
        // own towns on its own time, not its district's.
        {"UA4CAB", "Saratov Oblast, on Saratov's UTC+4", 49.8, 53.2, 42.5, 50.9, -4},
        {"UA4LAB", "Ulyanovsk Oblast, on Ulyanovsk's UTC+4", 52.4, 54.9, 45.8, 50.3, -4},
        // Most subjects hold a second letter, or a third: each as its first.
        {"UA4DAB", "Saratov Oblast by its second letter", 49.8, 53.2, 42.5, 50.9, -4},
        {"UA4MAB", "Ulyanovsk Oblast by its second letter", 52.4, 54.9, 45.8, 50.3, -4},
        {"UA4BAB", "Volgograd Oblast by its second letter", 47.4, 51.3, 41.1, 47.6, -3},
        {"UA4RAB", "Tatarstan by its third letter", 54.2, 56.7, 47.2, 54.3, -3},
        {"UA4TAB", "Mari El by its second letter", 55.8, 57.4, 45.6, 50.2, -3},
        {"UA4VAB", "Mordovia by its second letter", 53.6, 55.2, 42.2, 46.8, -3},
        {"UA4ZAB", "Chuvashia by its second letter", 54.6, 56.4, 45.9, 48.5, -3},
        {"UA9EAB", "Sverdlovsk Oblast by its third letter, not the Urals' row at Ishim", 56.0, 61.9, 57.2, 66.2, -5},
        // A letter naming no subject: the district's row, among the people
        // of the time it is given (Moscow's), not in Ulyanovsk Oblast.
        {"UA4EAB", "the Volga district, on Moscow time", 48.0, 61.0, 41.0, 55.0, -3},
        // Each town on its region's zone, not the towns table's stale one.
        {"UA9ZAB", "the Altai Republic, on Barnaul's UTC+7", 49.7, 52.6, 84.2, 90.1, -7},
        {"BY0GAB", "Tibet, on Beijing time", 26.8, 36.5, 78.3, 99.1, -8},
        // Single calls of the zones the country file gives Magadan's prefixes.
        {"RM0I", "Magadan Oblast, a single call of its zones", 58.5, 66.5, 145.0, 163.0, -11},
        {"UA9MAB", "Omsk Oblast", 53.4, 58.7, 70.3, 76.3, -6},
        {"UA0AAB", "Krasnoyarsk Krai, not Irkutsk Oblast", 51.7, 81.0, 75.0, 97.0, -7},
        {"UA0FAB", "Sakhalin", 45.8, 54.5, 141.5, 145.0, -11},
        {"UA0UAB", "Zabaykalsky Krai, on Chita's time", 49.1, 58.6, 107.7, 122.2, -9},
        // The province by the letter: Qinghai, not Gansu.
        {"BY9SAB", "Qinghai", 31.5, 39.3, 89.3, 103.1, -8},
        // Lone islands on the time tzdata gives them.
        {"FT5WAB", "Crozet, on Asia/Dubai's time", -46.9, -46.0, 51.0, 52.5, -4},
        {"JD1/JA6GXK", "Minami Torishima, on Japan's time", 24.0, 24.5, 153.5, 154.5, -9},
        // The shapes miss Istanbul (in the Bosphorus between them), Nuuk (on
        // its fjord) and Jan Mayen: the towns and tzdata, not the file's.
        {"TA1ABC", "European Turkey, on Istanbul's time", 40.0, 42.2, 26.0, 30.0, -3},
        {"OX3ABC", "Greenland, on Nuuk's time", 59.0, 84.0, -74.0, -10.0, 2},
        {"JX7ABC", "Jan Mayen, on Norway's time", 70.5, 71.5, -9.5, -7.5, -1},
        {"ZS1ABC", "the Western Cape", -34.9, -30.4, 17.7, 24.3, -2},
        // Indonesia (CQ 28, ITU 54) serves YB0..YB8: Java, on UTC+7.
        {"YB1ABC", "Indonesia on Java's time", -11.0, 6.0, 95.0, 141.0, -7},
        // San Andres (CQ 8, ITU 11) lies at sea off Nicaragua: the islands' time.
        {"HK3JJH/0A", "San Andres, on Colombia's time", 10.0, 17.0, -84.0, -78.0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " in " + c.where);
        ASSERT_FALSE(resolve(c.call).isEmpty());
        SynchronizeDXCCRecordsets(group());
        Platform::Recordset& at = *group().LocationRecordset;
        const double lat = at.Field("Latitude").toDouble(), lon = at.Field("Longitude").toDouble();
        SCOPED_TRACE(at.Text("Location").toStdString() + QStringLiteral(" %1 %2").arg(lat).arg(lon).toStdString());
        EXPECT_TRUE(lat >= c.minLat && lat <= c.maxLat && lon >= c.minLon && lon <= c.maxLon);
        EXPECT_EQ(at.Field("TimeZone").toDouble(), c.hoursWest);
    }
}

// What peers and stored files rely on: every prefix of the database, the
// call districts' added ones among them, gives the entity number and zones
// of the country file's prefix it begins with (its longest).
TEST_F(SeedTest, EveryPrefixKeepsTheEntityAndZonesOfTheCountryFile) {
    static const QRegularExpression token(QStringLiteral(R"(^([A-Z0-9/]+)((?:\(\d+\)|\[\d+\])*)$)"));
    static const QRegularExpression cq(QStringLiteral(R"(\((\d+)\))")), itu(QStringLiteral(R"(\[(\d+)\])"));
    struct Given {
        int code, cq, itu;
    };
    QHash<QString, Given> given;
    forEachCountryFileToken([&](const QStringList& f, const QString& t) {
        const auto m = token.match(t);
        if (!m.hasMatch()) return;  // exact calls: EveryExactCallOfTheCountryFileResolvesToItsEntity
        Given g{f[2].toInt(), f[4].toInt(), f[5].toInt()};
        const auto c = cq.match(m.captured(2)), i = itu.match(m.captured(2));
        if (c.hasMatch()) g.cq = c.captured(1).toInt();
        if (i.hasMatch()) g.itu = i.captured(1).toInt();
        if (!given.contains(m.captured(1))) given.insert(m.captured(1), g);  // the first counts, as in the build
    });
    ASSERT_GT(given.size(), 7000);
    QHash<QString, int> codes;
    for (auto e = GetState().database->OpenDynaset("DXCC"); !e->Eof(); e->MoveNext())
        codes.insert(e->Text("DXCCPrefix"), e->Field("CountryCode").toInt());
    QHash<QString, std::pair<int, int>> zones;
    for (auto l = GetState().database->OpenDynaset("Location"); !l->Eof(); l->MoveNext())
        zones.insert(l->Text("Location").toLower(), {l->Field("CQZone").toInt(), l->Field("ITUZone").toInt()});
    int checked = 0;
    QStringList wrong;
    for (auto p = GetState().database->OpenDynaset("Prefix"); !p->Eof(); p->MoveNext()) {
        const QString prefix = p->Text("Prefix");
        if (prefix.startsWith(u'=') || prefix.contains(u'-')) continue;  // exact calls, sub-entity keys
        const Given* g = nullptr;
        for (qsizetype n = prefix.size(); n >= 1 && !g; --n) {
            const auto it = given.constFind(prefix.left(n));
            if (it != given.constEnd()) g = &*it;
        }
        const auto z = zones.value(p->Text("Location").toLower(), {-1, -1});
        ++checked;
        if (!g) wrong << prefix + QStringLiteral(": begins with no prefix of the file");
        else if (codes.value(p->Text("DXCCPrefix"), -1) != g->code || z != std::pair(g->cq, g->itu))
            wrong << QStringLiteral("%1: entity %2, CQ %3, ITU %4 where the file gives %5, %6, %7")
                         .arg(prefix)
                         .arg(codes.value(p->Text("DXCCPrefix"), -1))
                         .arg(z.first)
                         .arg(z.second)
                         .arg(g->code)
                         .arg(g->cq)
                         .arg(g->itu);
    }
    EXPECT_GT(checked, 8000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong, first: " << qPrintable(wrong.mid(0, 10).join("; "));
}

// SelectDXCCPrefix: the bypass when the entity and call are shown already,
// the full lookup through the main window, and the seek of the entity.
class SelectTest : public SeedTest {
protected:
    void SetUp() override {
        SeedTest::SetUp();
        Reference::Hooks& h = Reference::GetHooks();
        h.shownDXCCPrefix = [this] { return shownPrefix; };
        h.selectCallsignText = [this] { calls << "select"; };
        h.fillReplyItems = [this](const QString& p) { calls << "reply " + p; };
        h.updateInfo = [this](DXCCRecordsets& g) {
            calls << "update " + g.EntityRecordset->Text("DXCCPrefix") + " " + g.LocationRecordset->Text("Location");
        };
        h.setCallsignBlue = [this](const QString& c) { calls << "blue " + c; };
        h.doLookup = [this](const QString& c) {
            calls << "lookup " + c;
            shownPrefix = lookupShows;
        };
        TarvelConfigHooks& config = TarvelConfig::GetHooks();
        config.shownCallsign = [this] { return shownCall; };
        config.clearInfo = [this] { calls << "clear"; };
    }
    QString shownPrefix, shownCall, lookupShows;
    QStringList calls;
};

TEST_F(SelectTest, BypassWhenTheEntityAndCallAreShownAlready) {
    shownPrefix = "DL";
    shownCall = "DL1ABC";
    EXPECT_TRUE(TarvelModule::SelectDXCCPrefix("dl1abc", "dl", group(), true, true, false));
    EXPECT_EQ(calls, (QStringList{"select", "reply dl"}));  // no lookup, no seek, no display
    // Another call, or no bypass asked: the entity is shown again.
    calls.clear();
    EXPECT_TRUE(TarvelModule::SelectDXCCPrefix("DL2XYZ", "DL", group(), true, true, true));
    EXPECT_EQ(calls, (QStringList{"update DL Fed. Rep. of Germany", "select", "reply DL", "blue DL2XYZ"}));
    calls.clear();
    EXPECT_TRUE(TarvelModule::SelectDXCCPrefix("DL1ABC", "DL", group(), true, false, true));
    EXPECT_TRUE(calls.contains("update DL Fed. Rep. of Germany"));
}

TEST_F(SelectTest, FullLookupThatShowsTheEntityEndsThere) {
    lookupShows = "JA";
    EXPECT_TRUE(TarvelModule::SelectDXCCPrefix("JA1XYZ", "JA", group(), true, true, false));
    EXPECT_EQ(calls, (QStringList{"lookup JA1XYZ"}));
    // A lookup that shows another entity: the given one is sought and shown.
    calls.clear();
    lookupShows = "JA";
    EXPECT_TRUE(TarvelModule::SelectDXCCPrefix("JA1XYZ", "KH6", group(), true, true, false));
    EXPECT_EQ(calls, (QStringList{"lookup JA1XYZ", "update KH6 Hawaii", "select", "reply KH6", "blue JA1XYZ"}));
}

TEST_F(SelectTest, SeekMovesTheCursorsAndShowsOnlyWhenAsked) {
    EXPECT_TRUE(TarvelModule::SelectDXCCPrefix("K1ABC", "VP8", group(), false, false, true));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(group().EntityRecordset->Text("DXCCPrefix"), "VP8");
    EXPECT_EQ(group().LocationRecordset->Text("Location"), group().EntityRecordset->Text("PrimeLocation"));
    // An entity the database does not have.
    EXPECT_FALSE(TarvelModule::SelectDXCCPrefix("K1ABC", "NOPE", group(), true, false, true));
    EXPECT_EQ(calls, QStringList{"clear"});
    calls.clear();
    EXPECT_FALSE(TarvelModule::SelectDXCCPrefix("K1ABC", "NOPE", group(), false, false, true));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SeedTest, ExactCallsWithSlashAreFoundBeforeTheRules) {
    struct Case {
        const char* call;
        const char* prefix;
        const char* rulesWouldSay;
    } cases[] = {
        {"9M6/LA6VM", "1S", "9M6"},  // Spratly DXpedition, not East Malaysia
        {"3A/4Z5KJ/LH", "3A", ""},   // the whole three-part call is a key
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(c.call), c.prefix) << c.call << " (rules: " << c.rulesWouldSay << ")";
}

TEST_F(SeedTest, ExactCallsMatchOnlyTheWholeCall) {
    struct Case {
        const char* call;
        const char* prefix;
        const char* note;
    } cases[] = {
        {"KH6AB", "K", "exact call of a US station"},
        {"KH6ABC", "KH6", "starts with the exact call KH6AB: resolves by prefix"},
        {"KH6ABA", "K", "another exact call beside it"},
        {"KH6AB/P", "K", "portable keeps the exact call's entity"},
        {"AA0NN", "KL", "exact call in Alaska"},
        {"AA0NNX", "K", "longer than it: prefix AA"},
        {"VK9MAV", "VK", "exact call, not the prefix VK9M"},
        {"VK9MA", "VK9M", ""},
        {"DL1ABC", "DL", "an ordinary call beside exact calls"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(c.call), c.prefix) << c.call << " " << c.note;
    // The marker never reaches a prefix search: the callsign rules refuse "=".
    EXPECT_EQ(resolve("=KH6AB"), "");
}

TEST_F(SeedTest, OperatingSuffixesAreNotLocations) {
    // Each suffix would otherwise be searched as a prefix (LH is Norway, B China).
    for (const char* call : {"DL1ABC/LH", "DL1ABC/LGT", "DL1ABC/BCN", "DL1ABC/QRPP", "DL1ABC/B", "DL1ABC/AM",
                             "DL1ABC/MOBILE", "F/DL1ABC/LH", "DL1ABC/F/QRPP"})
        EXPECT_EQ(resolve(call), QString(call).startsWith("F/") ? "F" : "DL") << call;
}

TEST_F(SeedTest, TextThatCannotBeACallsignGivesNothing) {
    bool cleared = false;
    TarvelConfig::GetHooks().clearInfo = [&] { cleared = true; };
    for (const char* text : {"", "   ", "/", "//", "W1AW//P", "/W1AW", "W1AW/", "12345", "12/34",
                             "W1AW\x01", "DL\xc3\x84" "BC", "W1AW ABC", "ABCDEFGHIJKLMNOPQRSTU", "W1AW'"}) {
        cleared = false;
        EXPECT_EQ(TarvelModule::GetCallInfo(QString::fromUtf8(text), group(), true), "") << text;
        EXPECT_TRUE(cleared) << text;
    }
    EXPECT_TRUE(errorLog().isEmpty() || !errorLog().contains("program error"));
}

TEST_F(SeedTest, OverrideWinsAndServesPortableCallsToo) {
    Reference::TestSeams().overidePrefix = [](const QString& call) {
        return call == "W1AW" || call == "VP2E-A/W1AW" ? QStringLiteral("VP8") : QString();
    };
    EXPECT_EQ(resolve("W1AW"), "VP8");
    EXPECT_EQ(resolve("w1aw/p"), "VP8");
    EXPECT_EQ(resolve("VP2E-A/W1AW"), "VP8");
    EXPECT_EQ(resolve("W1AX"), "K");
}

TEST_F(SeedTest, DisplayMovesTheCursorsAndShowsOrClears) {
    QStringList calls;
    Reference::GetHooks().updateInfo = [&](DXCCRecordsets& g) {
        calls << "update " + g.EntityRecordset->Text("DXCCPrefix") + " " + g.LocationRecordset->Text("Location");
    };
    TarvelConfig::GetHooks().clearInfo = [&] { calls << "clear"; };
    TarvelConfig::GetHooks().checkLotW = [&] { calls << "lotw"; };
    EXPECT_EQ(TarvelModule::GetCallInfo("DL1ABC", group(), true), "DL");
    EXPECT_EQ(TarvelModule::GetCallInfo("VP2E-A/W1AW", group(), true), "");  // "/" and "-": nothing at all
    TarvelModule::DisplayDXCCPrefix("JA", group());
    TarvelModule::DisplayDXCCPrefix("NOPE", group());
    EXPECT_EQ(calls, (QStringList{"update DL Fed. Rep. of Germany", "lotw", "update JA Japan", "clear"}));
    // Without display only the prefix cursor moves.
    resolve("VK2ABC");
    EXPECT_FALSE(group().EntityRecordset->HasCurrent());  // as the failed seek of NOPE left it
    EXPECT_EQ(group().PrefixRecordset->Text("DXCCPrefix"), "VK");
}

// Another program holding DXCC.mdb locked (a sibling writing it).
class LockedSeedTest : public SeedTest {
protected:
    std::shared_ptr<Platform::Database> lockIt() { return Platform::Database::Open(dxccPath(), Platform::Database::Mode::Exclusive); }
};

TEST_F(LockedSeedTest, AFirstLookupWaitsBrieflyThenReportsTheLock) {
    auto holder = lockIt();
    // The lookup then meets the lock at the freshness check, as a slow start does.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * Platform::Database::kFreshnessCheckMs));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(resolve("DL1ABC"), "");
    EXPECT_GE(waited.elapsed(), Platform::Database::kBusyWaitMs - 20);
    EXPECT_TRUE(errorLog().contains("TarvelModule.GetCallInfo: the DXCC database is locked by another program; DL1ABC "
                                    "was not looked up"))
        << qPrintable(errorLog());
    EXPECT_FALSE(errorLog().contains("program error"));
    holder->Close();
    // At once after the release, not only after the next freshness check.
    EXPECT_EQ(resolve("DL1ABC"), "DL");
}

TEST_F(LockedSeedTest, ALockReleasedWithinTheWaitCostsNothing) {
    auto holder = lockIt();
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(Platform::Database::kBusyWaitMs / 3));
        holder->Close();
    });
    EXPECT_EQ(resolve("JA1XYZ"), "JA");
    release.join();
    EXPECT_TRUE(errorLog().isEmpty()) << qPrintable(errorLog());
}

TEST_F(LockedSeedTest, TablesReadBeforeServeWhileTheLockLasts) {
    ASSERT_EQ(resolve("DL1ABC"), "DL");
    ASSERT_TRUE(TarvelModule::SelectDXCCPrefix("", "JA", group(), false, false, true));
    auto holder = lockIt();
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * Platform::Database::kFreshnessCheckMs));
    EXPECT_EQ(resolve("JA1XYZ"), "JA");
    EXPECT_EQ(resolve("VK2ABC/P"), "VK");
    EXPECT_TRUE(errorLog().isEmpty()) << qPrintable(errorLog());
}

}  // namespace
