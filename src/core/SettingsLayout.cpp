/*
 * Keeps one table of the settings that the program stores or borrows, with the default, encoding,
 * range, control and damage policy of each, and reads and writes the settings store by it. The
 * table is built once, on first use, and is constant afterwards. Callers look up a row by handle,
 * or by run and number, and pass it to the readers, which fall back to the default or raise as the
 * row says, or to the writers, which hold back a text that fails Fits. Keys for window placements
 * and column widths are made on demand instead.
 */
#include "core/SettingsLayout.h"
#include "platform/ProgramFolder.h"

#include "core/Common.h"
#include "core/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Vb.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace SettingsLayout {
namespace {

using E = Encoding;
using SettingsKeys::Id;
using SettingsKeys::Run;

// The rows and, for each handle, where its row is (-1 while it has none).
struct Layout {
    std::vector<Key> keys;
    std::array<int, size_t(Id::IdCount)> rowOf;
    // A run maps its number n to rows[n - first], so a run may start at 1 as well as at 0.
    struct Numbered {
        int first = 0;
        std::vector<int> rows;
    };
    std::array<Numbered, size_t(Run::RunCount)> runs;
    Layout() { rowOf.fill(-1); }
};

// Collects the rows in order. app and section act as a current heading that is copied into each
// row added, so they must be set before the rows they apply to.
struct Builder {
    Layout layout;
    QString app = Platform::AppName();
    QString section;

    // The reference returned points into a growing vector and is good only until the next row is
    // added; use it at once, as the award goals do.
    Key& row(const QString& key, const QString& def, Encoding enc, Box control, Load load, Save save,
             int minValue, int maxValue) {
        layout.keys.push_back(Key{app, section, key, def, enc, minValue, maxValue, control, load, save});
        return layout.keys.back();
    }
    Key& add(Id id, const char* key, const QString& def, Encoding enc, Box control = {}, Load load = Load::No,
             Save save = Save::No, int minValue = 0, int maxValue = 0) {
        // The size before the push is the index of the row about to be added, so this must stay
        // ahead of the call to row.
        layout.rowOf[size_t(id)] = int(layout.keys.size());
        return row(QLatin1String(key), def, enc, control, load, save, minValue, maxValue);
    }
    // Row n of a run; the run's rows come in order, without gaps.
    Key& add(Run run, int n, const QString& key, const QString& def, Encoding enc, Box control = {},
             Load load = Load::No, Save save = Save::No) {
        Layout::Numbered& r = layout.runs[size_t(run)];
        // Only the first row sets the start. A skipped number would not be noticed here, but would
        // shift each later row of the run by one in Get.
        if (r.rows.empty()) r.first = n;
        r.rows.push_back(int(layout.keys.size()));
        return row(key, def, enc, control, load, save, 0, 0);
    }
    // Keys read outside the configuration window keep their readers' policy.
    void damaged(Damaged policy, std::initializer_list<Id> ids) {
        // The rows must have been added already: a handle still at -1 would index far outside the
        // vector.
        for (const Id id : ids) layout.keys[size_t(layout.rowOf[size_t(id)])].damaged = policy;
    }
    // Buttons are numbered from 0, so maxValue is the highest button number and not the number of
    // buttons: 4 allows the five values 0 to 4.
    void option(Id id, const char* key, const QString& def, int maxValue, ConfigBoxes::Id buttons, Save save) {
        add(id, key, def, E::Option, {Control::OptionButtons, buttons}, Load::Window, save, 0, maxValue);
    }
    // BandFilter0 .. BandFilter11 and the like: number appended without leading zeros.
    // Row n shows in element n of the control array, if there is one.
    void series(Run run, const char* stem, int first, int last, const QString& def, Encoding enc, Box controls,
                Load load, Save save) {
        for (int n = first; n <= last; ++n) {
            // A copy for each row, so that every key gets its own element number; a box without a
            // control is left as it is.
            Box element = controls;
            if (element) element.element = n;
            add(run, n, QLatin1String(stem) + QString::number(n), def, enc, element, load, save);
        }
    }
};

// The control columns of the rows.
namespace CB = ConfigBoxes;
Box check(CB::Id id) { return {Control::CheckBox, id}; }
Box line(CB::Id id) { return {Control::LineEdit, id}; }
Box radio(CB::Id id) { return {Control::RadioButton, id}; }
Box scroll(CB::Id id) { return {Control::ScrollBar, id}; }
Box swatch(CB::Id id, int element) { return {Control::Swatch, id, element}; }
Box combo(CB::Id id) { return {Control::ComboBox, id}; }

// Fills the table section by section. A new key needs its handle in SettingsKeys and must be added
// while the right app and section are current. Changing a key name or section here cuts the
// program off from values already stored under the old one.
Layout buildLayout() {
    using namespace SettingsKeys;
    Builder b;
    const Load W = Load::Window;

    b.section = QStringLiteral("Configuration");
    b.add(DiagMode, "DiagMode", "0", E::Check, check(CB::LogDebugInfo), Load::No, Save::OnChange);
    b.add(SpotLifetime, "SpotLifetime", "1", E::Lifetime, line(CB::SpotLifetime), W, Save::Unload);
    b.add(XCVRSplit, "XCVRSplit", "1", E::Check, check(CB::XcvrSplitCheck), W, Save::Unload);
    b.option(RTTYMode, "RTTYMode", "0", 4, CB::RTTYMode, Save::OnChange);
    b.option(CWMode, "CWMode", "0", 2, CB::CWMode, Save::OnChange);
    b.add(SSBviaFD, "SSBviaFD", "0", E::Check, check(CB::SSBviaFDCheck), W, Save::Unload);
    b.add(FMviaFD, "FMviaFD", "0", E::Check, check(CB::FMviaFDCheck), W, Save::Unload);
    b.add(SMviaFD, "SMviaFD", "0", E::Check, check(CB::AMviaFDCheck), W, Save::Unload);
    b.option(DistanceUnit, "DistanceUnit", "0", 1, CB::DistanceUnitsButton, Save::Unload);
    b.add(DXSpotDiameter, "DXSpotDiameter", "100", E::Digits, line(CB::DXSpotDiameter), W, Save::OnChange, 50, 500);
    b.add(LoggedQSODiameter, "LoggedQSODiameter", "50", E::Digits, line(CB::LoggedQSODiameter), W, Save::OnChange, 50, 500);
    b.add(LoggedEntityDiameter, "LoggedEntityDiameter", "75", E::Digits, line(CB::LoggedEntityDiameter), W, Save::OnChange, 50,
          500);
    b.add(QSOLineWidth, "QSOLineWidth", "2", E::Digits, line(CB::QSOLineWidth), W, Save::OnChange, 1, 100);
    b.add(OriginSpotDiameter, "OriginSpotDiameter", "40", E::Digits, line(CB::OriginSpotDiameter), W, Save::OnChange, 50, 500);
    b.add(BrowserPathname, "BrowserPathname", "", E::Text, line(CB::BrowserPathname), W, Save::OnChange);
    b.add(OpenPrevLog, "OpenPrevLog", "0", E::Check, check(CB::OpenPrevLogCheck), W, Save::OnChange);
    b.option(QTHLocation, "QTHLocation", "0", 8, CB::QTHLocationButton, Save::Unload);
    b.add(Antarctica, "Antarctica", "0", E::Check, check(CB::IncludeAntarcticaCheckbox), W, Save::Unload);
    b.add(SpotCountryPopup, "SpotCountryPopup", "0", E::Check, check(CB::SpotCountryCheck), W, Save::Unload);
    b.add(BoldProgressData, "BoldProgressData", "0", E::Check, check(CB::BoldProgressDataCheck), W, Save::Unload);
    b.option(LogFilter, "LogFilter", "0", 1, CB::LogFilterButton, Save::Unload);
    b.add(DisplayLabelDetails, "DisplayLabelDetails", "1", E::Check, check(CB::DXAtlasDisplayLabelDetailsCheck), W,
          Save::OnChange);
    b.add(DisplayLabels, "DisplayLabels", "0", E::Check, check(CB::DXAtlasDisplayLabelsCheck), W, Save::OnChange);
    b.add(UpdateGrid, "UpdateGrid", "0", E::Check, check(CB::UpdateGridCheck), W, Save::OnChange);
    b.add(MapQuestZoom, "MapQuestZoom", "1", E::Number, scroll(CB::MapQuestScroll), W, Save::OnChange, 0, 9);
    b.add(GoogleZoom, "GoogleZoom", "10", E::Number, scroll(CB::GoogleZoomScroll), W, Save::OnChange, 0, 15);
    // Read here too (under the plot inhibit flag), so the boxes agree with the
    // store before the world map sets up its twins.
    b.series(ProgressFilter, "ProgressFilter", 1, 4, "1", E::Check, check(CB::ProgressFilter), W, Save::OnChange);
    b.add(MagneticPoleLatitude, "MagneticPoleLatitude", "82 18' N", E::Text, line(CB::MagPoleLatitude), Load::No,
          Save::OnChange);
    b.add(MagneticPoleLongitude, "MagneticPoleLongitude", "113 24' W", E::Text, line(CB::MagPoleLongitude), Load::No,
          Save::OnChange);
    b.add(PrevLog, "PrevLog", "", E::Text);
    b.add(EarthMapVisibility, "EarthMapVisibility", "-1", E::Flag);
    b.add(WorldMapNative, "WorldMapNative", "true", E::Flag, radio(CB::WorldMapNativeButton));
    b.add(WorldMapDXAtlas, "WorldMapDXAtlas", "false", E::Flag, radio(CB::WorldMapDXAtlasButton));
    // Read at start-up by the main window and the world map, quietly.
    b.damaged(Damaged::Default, {DiagMode, EarthMapVisibility, WorldMapNative, WorldMapDXAtlas});

    b.section = QStringLiteral("Filters");
    // The number in each of these three runs is the code from PlotVocabulary, so the upper ends
    // 11, 32 and 8 must follow kBandCount, kModeCount and kOriginCount. A new mode code 33, for
    // instance, needs the second run to end at 33.
    b.series(BandFilter, "BandFilter", 0, 11, "1", E::Check, check(CB::SpotCheck), W, Save::Unload);
    b.series(ModeFilter, "ModeFilter", 0, 32, "1", E::Check, check(CB::ModeCheck), W, Save::Unload);
    b.series(OriginFilter, "OriginFilter", 0, 8, "1", E::Check, check(CB::OriginCheck), W, Save::Unload);

    b.section = QStringLiteral("Colors");
    b.add(DXColor, "DXColor", "255", E::Color, swatch(CB::DXSwatch, 0), W, Save::OnChange);
    // Added one by one because the two defaults differ, while series gives a single default to the
    // whole run. Both still belong to one run and must be added in the order 0, 1.
    b.add(CallsignBackground, 0, "CallsignBackground0", "16777215", E::Color, swatch(CB::BackgroundSwatch, 0), W, Save::OnChange);
    b.add(CallsignBackground, 1, "CallsignBackground1", "65535", E::Color, swatch(CB::BackgroundSwatch, 1), W, Save::OnChange);

    // The last fallback; the first is the same key in Brindle's area.
    b.section = QStringLiteral("Overides");
    // Fallback rows for the same numbers 0 to 15 as the Brindle runs further down; the two ranges
    // should change together.
    b.series(SpecialCall, "SpecialCall", 0, 15, "", E::Text, line(CB::SpecialCall), Load::Overides, Save::OnChange);
    b.series(EntityOveride, "EntityOveride", 0, 15, "0", E::CountryCode, combo(CB::EntityOverideCombo), Load::Overides,
             Save::OnChange);

    b.section = QStringLiteral("General");
    b.add(PathStep, "PathStep", "5", E::Number, {}, Load::No, Save::No, 1, 10);
    b.add(TerminatorStep, "TerminatorStep", "5", E::Number, {}, Load::No, Save::No, 1, 10);
    b.add(Kindex, "Kindex", "", E::Text);
    b.add(CurrentDXCCID, "CurrentDXCCID", "", E::Text);
    b.add(ShowToolTips, "ShowToolTips", "True", E::Flag, check(CB::TooltipsCheckbox));
    b.damaged(Damaged::Default, {PathStep, TerminatorStep});
    b.damaged(Damaged::Raise, {ShowToolTips});

    // Plus the window-placement family (WindowPlacementKey), written by the
    // window-placement service.
    b.section = QStringLiteral("Windows");
    b.add(DualMonitor, "DualMonitor", "False", E::Flag, check(CB::DualMonitorCheck));

    b.section = QStringLiteral("QTH");
    // The bounds are those of the int16_t members of Angle, so a value that fits can be stored
    // there without loss.
    const auto qth = [&](Id id, const char* key, const char* def) {
        b.add(id, key, def, E::Number, {}, Load::No, Save::No, -32768, 32767);
    };
    // 1000 is no possible degree, so a position that was never stored can be told from a real 0.
    qth(LatDeg, "LatDeg", "1000");
    qth(LonDeg, "LonDeg", "1000");
    qth(LatMin, "LatMin", "0");
    qth(LatSign, "LatSign", "1");
    qth(LonMin, "LonMin", "0");
    qth(LonSign, "LonSign", "1");
    b.damaged(Damaged::Raise, {LatDeg, LonDeg, LatMin, LatSign, LonMin, LonSign});
    // The half minute of a grid corner (+-30); files written before carry
    // none and read as 0.
    b.add(LatSec, "LatSec", "0", E::Number, {}, Load::No, Save::No, -59, 59);
    b.add(LonSec, "LonSec", "0", E::Number, {}, Load::No, Save::No, -59, 59);
    // These two take the default quietly when damaged, unlike the degrees, minutes and signs
    // above, which raise: a position can do without its half minute.
    b.damaged(Damaged::Default, {LatSec, LonSec});

    // Rotator control reads and writes these itself once it runs; until then
    // the window loads them and saves them at unload (see ConfigHooks.h).
    b.section = QStringLiteral("Rotor");
    b.add(RotorEnable, "RotorEnable", "0", E::Check, check(CB::RotorEnableCheckbox), W, Save::Unload);
    // Ports 1 to 16 each have a device row in the loop below; option 0 has none, so
    // RotorPortDevice must not be looked up with it.
    b.option(RotorPort, "RotorPort", "0", 16, CB::RotorPortButton, Save::Unload);
    b.option(RotorPortSpeed, "RotorPortSpeed", "1", 6, CB::RotorPortSpeedButton, Save::Unload);
    b.option(RotorPortParity, "RotorPortParity", "0", 4, CB::RotorPortParityButton, Save::Unload);
    b.option(RotorPortWordlen, "RotorPortWordlen", "4", 4, CB::RotorPortWordlenButton, Save::Unload);
    b.option(RotorPortStopbits, "RotorPortStopbits", "0", 2, CB::RotorPortStopbitsButton, Save::Unload);
    b.option(RotorModel, "RotorModel", "0", 12, CB::RotorModelButton, Save::Unload);
    b.add(RotorOffset, "RotorOffset", "0", E::SignedDigits, line(CB::RotorOffset), W, Save::Unload);
    b.option(RotorSpeed, "RotorSpeed", "2", 2, CB::RotorSpeedButton, Save::Unload);
    b.add(HygainEndpoint, "HygainEndpoint", "0", E::Check, check(CB::HygainEndpointCheckbox), W, Save::Unload);
    b.add(HygainOvershoot, "HygainOvershoot", "0", E::Check, check(CB::HygainOvershootCheckbox), W, Save::Unload);
    b.add(HygainUnstick, "HygainUnstick", "0", E::Check, check(CB::HygainUnstickCheckbox), W, Save::Unload);
    b.series(RotorBand, "RotorBand", 0, 16, "1", E::Check, check(CB::RotateBand), W, Save::OnChange);
    // The device behind port option N; read by rotator control at each opening.
    for (int n = 1; n <= 16; ++n) {
        // Ports 1 to 8 become ttyUSB0 to ttyUSB7, 9 to 12 become ttyACM0 to ttyACM3, and 13 to 16
        // become ttyS0 to ttyS3. These are only defaults; a stored path takes precedence.
        const QString device = n <= 8 ? QStringLiteral("/dev/ttyUSB%1").arg(n - 1)
                               : n <= 12 ? QStringLiteral("/dev/ttyACM%1").arg(n - 9)
                                         : QStringLiteral("/dev/ttyS%1").arg(n - 13);
        b.add(RotorPortDevice, n, QStringLiteral("RotorPortDevice%1").arg(n), device, E::Text);
    }

    b.section = QStringLiteral("Map");
    b.add(CurrentMap, "CurrentMap", "0", E::Option, {}, Load::No, Save::No, 0, 5);
    b.damaged(Damaged::Default, {CurrentMap});
    b.section = QStringLiteral("Plot");
    b.add(Aurora, "Aurora", "0", E::Check);
    b.damaged(Damaged::Default, {Aurora});
    // Owned by the world map; read here only so the box agrees before the mirror runs.
    b.add(QSOs, "QSOs", "1", E::Check, check(CB::QSOsCheck), W, Save::No);

    // Plus the editor grid's column widths (ColumnWidthKey).
    b.section = QStringLiteral("DXCCDatabase");
    b.add(DXCCDatabasePathname, "DXCCDatabasePathname", "", E::Text);
    b.section = QStringLiteral("LotWDatabase");
    b.add(LotWDatabasePathname, "LotWDatabasePathname", "", E::Text);

    // Sibling programs' areas: read, never written.
    b.app = QStringLiteral("Corvath");
    b.section = QStringLiteral("Award");
    // In the order of the progress columns, bands then modes. A damaged one
    // stops the goals' load; its guard reports it.
    int goal = 0;
    // The position in this list is the goal's number: Award160M is 0, Award2M is 10, AwardPhone is
    // 11 and AwardPSK31 is 14. Inserting a name in the middle renumbers all that follow.
    for (const char* k : {"Award160M", "Award80M", "Award40M", "Award30M", "Award20M", "Award17M", "Award15M",
                          "Award12M", "Award10M", "Award6M", "Award2M", "AwardPhone", "AwardCW", "AwardRTTY",
                          "AwardPSK31"})
        b.add(AwardGoal, goal++, QLatin1String(k), "1", E::Check).damaged = Damaged::Raise;
    b.app = QStringLiteral("Brindle");
    b.section = QStringLiteral("Overides");
    b.series(BrindleSpecialCall, "SpecialCall", 0, 15, "", E::Text, {}, Load::No, Save::No);
    b.series(BrindleEntityOveride, "EntityOveride", 0, 15, "0", E::CountryCode, {}, Load::No, Save::No);
    // The layout is a member of b and not a local variable itself, so without the move it would be
    // copied.
    return std::move(b.layout);
}

// The local static is built by the first caller, and other threads wait for it. Since the vector
// never changes afterwards, references handed out by Get stay valid while the program runs.
const Layout& layout() {
    static const Layout l = buildLayout();
    return l;
}

// ASCII digits only ("" too); with allowMinus, a minus may stand in front
// of at least one digit ("1-2" or "-" is no number a box reads back).
bool isDigits(const QString& s, bool allowMinus) {
    const QStringView digits = allowMinus && s.startsWith(u'-') ? QStringView(s).mid(1) : QStringView(s);
    // The text is longer than its digits only when a minus was cut off, so this refuses a lone "-"
    // and still lets "" through.
    if (digits.size() < s.size() && digits.isEmpty()) return false;
    for (const QChar c : digits)
        if (!(c.isDigit() && c.unicode() < 128)) return false;
    return true;
}

// A text no value can hold: what an absent key reads as.
const QString& absent() {
    static const QString kAbsent(QChar(0xFFFF));
    return kAbsent;
}

// Shared by the typed readers: fetches the text, converts it and applies the row's damage policy
// if the conversion throws. Other exceptions than Vb::Error pass straight through.
template <class Convert>
auto readConverted(const Key& key, const QString& location, Convert convert) {
    const QString stored = Platform::SettingsStore::Get(key.app, key.section, key.key, key.defaultValue);
    try {
        return convert(stored);
    } catch (const Platform::Vb::Error& e) {
        switch (key.damaged) {
            case Damaged::ReportAndDefault: Common::ReportError(e.number, location); break;
            case Damaged::Default: break;
            // Throws the caught error again with its own number, where Read raises a fixed one.
            case Damaged::Raise: throw;
        }
    }
    // Outside the try block, so a default in the table that cannot be converted throws to the
    // caller under every policy.
    return convert(key.defaultValue);
}

// Blanks around the number are accepted; an empty text is not, because toLongLong reports failure
// for it.
bool wholeNumberIn(const QString& s, qint64 lo, qint64 hi) {
    bool ok = false;
    const qint64 v = s.trimmed().toLongLong(&ok);
    return ok && v >= lo && v <= hi;
}

}  // namespace

const std::vector<Key>& All() { return layout().keys; }

const Key& Get(SettingsKeys::Id id) {
    // The size test comes first because a handle such as IdCount would otherwise read past the
    // array.
    const int row = size_t(id) < layout().rowOf.size() ? layout().rowOf[size_t(id)] : -1;
    // The next line relies on Raise not returning, as row is still -1 here.
    if (row < 0) Common::Raise(Common::kInvalidProcedureCall);
    return All()[size_t(row)];
}

const Key& Get(SettingsKeys::Run run, int n) {
    if (size_t(run) >= layout().runs.size()) Common::Raise(Common::kInvalidProcedureCall);
    const Layout::Numbered& r = layout().runs[size_t(run)];
    // For ProgressFilter, with first 1 and four rows, 1 to 4 pass and give rows[0] to rows[3]; 0
    // fails the first test and 5 the second, as 5 - 1 is not below 4.
    if (n < r.first || n - r.first >= int(r.rows.size())) Common::Raise(Common::kInvalidProcedureCall);
    return All()[size_t(r.rows[size_t(n - r.first)])];
}

// Both ends are inclusive. A known run without rows gives 0 and -1, so a loop from first to last
// does nothing. Unlike Get, an unknown run raises no error here.
RunRange Range(SettingsKeys::Run run) {
    if (size_t(run) >= layout().runs.size()) return {};
    const Layout::Numbered& r = layout().runs[size_t(run)];
    return {r.first, r.first + int(r.rows.size()) - 1};
}

// Turns what the user typed into the text to store. No value means the entry is refused or the key
// is not a typed number; an empty string is a valid result and means the box was left blank.
std::optional<QString> StoredNumber(const Key& key, const QString& shown) {
    if (key.encoding != E::Digits && key.encoding != E::SignedDigits && key.encoding != E::Lifetime) return std::nullopt;
    if (shown.trimmed().isEmpty()) return QString();
    const std::optional<double> v = Platform::Vb::ReadTypedNumber(shown).value;
    if (!v || !std::isfinite(*v)) return std::nullopt;
    // Only the offset takes a sign; a negative size or lifetime is refused.
    if (*v < 0 && key.encoding != E::SignedDigits) return std::nullopt;
    // The C locale always writes a point, so the stored text does not depend on the regional
    // settings in force.
    if (key.encoding == E::Lifetime) return QLocale::c().toString(*v, 'g', 15);
    // Rounds halves to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4. The limits are tested after rounding, so 2147483647.4 is still accepted as 2147483647.
    const double whole = std::nearbyint(*v);
    if (whole < -2147483648.0 || whole > 2147483647.0) return std::nullopt;
    return QString::number(qint64(whole));
}

// Decides whether a stored or about to be stored text suits the row's encoding. Read and the
// writers share this test, so loosening or tightening a case changes both what is accepted from
// the store and what may go into it.
bool Fits(const Key& key, const QString& value, QChar decimalSeparator) {
    switch (key.encoding) {
        case E::Check: return wholeNumberIn(value, 0, 1);
        case E::Option:
        case E::Number: return wholeNumberIn(value, key.minValue, key.maxValue);
        case E::Color: return wholeNumberIn(value, 0, 16777215);
        case E::Flag: {
            const QString t = value.trimmed();
            bool ok = false;
            t.toDouble(&ok);
            // Any number will do as a flag, not just 0 and 1; the default "-1" of
            // EarthMapVisibility depends on that.
            return ok || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
        }
        case E::Text:
        case E::CountryCode: return true;
        // Only the form of the text is tested for the digit encodings; minValue and maxValue are
        // compared for Option and Number alone. An empty text passes, as a blank box may be
        // stored.
        case E::Digits: return isDigits(value, false);
        case E::SignedDigits: return isDigits(value, true);
        case E::Lifetime: {
            // Stored with a point; older files hold the separator of the
            // locale they were written under, a point or a comma.
            int separators = 0;
            // "1.5", "1,5" and "" pass. "1.000,5" fails with two separators, and "-1" fails at the
            // minus.
            for (const QChar c : value) {
                if (c == u'.' || c == u',' || c == decimalSeparator) ++separators;
                else if (!(c.isDigit() && c.unicode() < 128)) return false;
            }
            return separators <= 1;
        }
    }
    return false;
}

// Returns the text as stored, blanks included, so the caller converts it with ToNumber, FlagValue
// or the like. The default is handed back without passing through Fits.
QString Read(const Key& key, const QString& location, QChar decimalSeparator) {
    const QString stored = Platform::SettingsStore::Get(key.app, key.section, key.key, key.defaultValue);
    if (Fits(key, stored, decimalSeparator)) return stored;
    switch (key.damaged) {
        case Damaged::ReportAndDefault:
            Common::ReportError(Common::kInvalidPropertyValue, location + QStringLiteral(", key = ") + key.Path());
            break;
        case Damaged::Default: break;
        case Damaged::Raise: Common::Raise(Common::kInvalidPropertyValue);
    }
    return key.defaultValue;
}

// Goes by conversion and not by Fits, so the row's minValue and maxValue are not applied: a caller
// that needs PathStep within 1 to 10 must check that itself. A Vb::Error from either conversion
// falls under the row's damage policy.
int16_t ReadInt(const Key& key, const QString& location) {
    return readConverted(key, location, [](const QString& t) { return Platform::Vb::CInt(Platform::Vb::CDblInvariant(t)); });
}
int32_t ReadLong(const Key& key, const QString& location) {
    return readConverted(key, location, [](const QString& t) { return Platform::Vb::CLng(Platform::Vb::CDblInvariant(t)); });
}
bool ReadBool(const Key& key, const QString& location) {
    return readConverted(key, location, [](const QString& t) { return Platform::Vb::CBoolInvariant(t); });
}

// Asks whether the key holds the one text that stands for absence, and negates the answer. A key
// stored with an empty text therefore counts as stored.
bool Stored(const Key& key) { return !Holds(key, absent()); }

// Compares with the store alone and ignores the row's default: an absent key does not hold "0"
// even if its default is "0". The comparison is exact, so "1" and " 1" differ.
bool Holds(const Key& key, const QString& value) {
    return Platform::SettingsStore::Peek(key.app, key.section, key.key).value_or(absent()) == value;
}

// This key is not part of All, so code that walks the table does not meet it. Its range is the
// whole of int because a window may lie at negative coordinates on a desktop with several
// monitors.
Key WindowPlacementKey(const QString& window, const QString& suffix) {
    Key k;
    k.app = Platform::AppName();
    k.section = QStringLiteral("Windows");
    k.key = window + suffix;
    k.encoding = Encoding::Number;
    k.minValue = std::numeric_limits<int>::min();
    k.maxValue = std::numeric_limits<int>::max();
    return k;
}

// Column 3 gives "DXCCDatabaseColumnWidth3". A negative width fails Fits, and Read then gives the
// default without a report.
Key ColumnWidthKey(int column) {
    Key k;
    k.app = Platform::AppName();
    k.section = QStringLiteral("DXCCDatabase");
    k.key = QStringLiteral("DXCCDatabaseColumnWidth") + QString::number(column);
    k.encoding = Encoding::Number;
    k.minValue = 0;
    k.maxValue = std::numeric_limits<int>::max();
    k.damaged = Damaged::Default;
    return k;
}

namespace {
// A value its own control would refuse (a digit key holding "12JA1XYZ") is
// never written: the next start would refuse it. The stored value stays.
bool refusedValue(const Key& key, const QString& value) {
    const QString sep = LocaleInfo::GetLocaleDecimalSeparator();
    // Fits takes a single character, so only the first one of the locale's separator counts; a
    // point stands in when the locale gives none, since at(0) needs a text that is not empty.
    if (Fits(key, value, sep.isEmpty() ? QLatin1Char('.') : sep.at(0))) return false;
    Common::DebugLog(QStringLiteral("SettingsLayout: %1 not written, \"%2\" does not fit").arg(key.Path(), value));
    return true;
}
}  // namespace

// False means that the area is not writable or the save failed. A refused value returns true,
// because nothing went wrong in the store and the caller should not report a write failure.
bool Write(const Key& key, const QString& value) {
    if (!Platform::SettingsStore::IsWritable(key.app)) return false;
    if (refusedValue(key, value)) return true;
    return Platform::SettingsStore::Save(key.app, key.section, key.key, value);
}

void ReportWriteFailure(const QString& location) {
    // A file the store never replaces was named once by the store; every
    // save of the run failing again adds nothing.
    if (Platform::SettingsStore::SavesRefused(Platform::AppName())) return;
    // Asks the store for its last failure, so call this straight after the write that returned
    // false, before another save is tried.
    const Platform::NumberedError failure = Platform::SettingsStore::LastSaveFailure();
    Common::ReportError(failure.number, location, failure.description, failure.detail);
}

namespace {
// Saves a group of values from one section with a single call of the given store function. Refused
// values are left out singly, while the others in the group are still saved.
template <class SaveTexts>
bool writeSection(const QList<QPair<Key, QString>>& values, SaveTexts save) {
    if (values.isEmpty()) return true;
    const Key& first = values.front().first;
    QList<QPair<QString, QString>> texts;
    for (const auto& [key, value] : values) {
        // Rows of different areas or sections are a caller's mistake. The error is raised while
        // the list is still being gathered, so nothing of a mixed group is written. Section names
        // are compared without regard to case, the app name exactly.
        if (key.app != first.app || key.section.compare(first.section, Qt::CaseInsensitive) != 0)
            Common::Raise(Common::kInvalidProcedureCall);
        if (!refusedValue(key, value)) texts.append({key.key, value});
    }
    // If every value was refused there is nothing to save, and the result is true, as it is in
    // Write.
    if (texts.isEmpty()) return true;
    return save(first.app, first.section, texts);
}
}  // namespace

bool WriteAll(const QList<QPair<Key, QString>>& values) { return writeSection(values, Platform::SettingsStore::SaveMany); }

// Has the same checks and result as WriteAll; only the store function that receives the texts
// differs.
bool WriteAtClose(const QList<QPair<Key, QString>>& values) {
    return writeSection(values, Platform::SettingsStore::SaveChanged);
}

// Gives 0 for a text that is no number. The cast keeps just the low 32 bits, so "4294967297" would
// become 1; pass values that Fits has accepted for their row.
int ToNumber(const QString& value) { return int(value.trimmed().toLongLong()); }

// "-1" and "2" are true, like "True" in any case. "False" needs no test of its own: it is no
// number, so ok stays false and so does the result.
bool FlagValue(const QString& value) {
    const QString t = value.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

// Reads as far as the number goes: "12JA1XYZ" gives 12, "-7x" gives -7 and "abc" gives 0. Stopping
// after nine digits keeps toInt within range, so "1234567890" gives 123456789.
int LeadingNumber(const QString& value) {
    const QString t = value.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    const int digitsStart = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128 && i - digitsStart < 9) ++i;
    if (i == digitsStart) return 0;
    return t.left(i).toInt();
}

// Red sits in the lowest byte, the reverse of the usual RRGGBB order. The default 65535 is 255 +
// 255 * 256, so red and green are 255 and blue is 0: yellow.
QColor ColorFromValue(quint32 value) { return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF)); }

// The inverse of ColorFromValue. Transparency is dropped, which keeps the result within the 0 to
// 16777215 that Fits allows for a colour.
quint32 ValueFromColor(const QColor& color) {
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

}  // namespace SettingsLayout
