#pragma once
// The persisted settings layout of the program: every section and key, its
// default, its encoding and who reads and writes it. This table is the one
// place where key spellings and defaults are fixed; every reader and writer
// of a setting goes through it, never to the store itself.
//
// Values are text in the per-user settings store; keys compare without case.
#include "core/WindowBoxes.h"
#include "platform/ProgramFolder.h"

#include <QList>
#include <QPair>
#include <QColor>
#include <QString>
#include <optional>
#include <cstdint>
#include <vector>

// A handle for each row of the key table, so that a misspelt key stops the
// build. Each row is added by its handle; a run of numbered rows
// (BandFilter0..BandFilter11) has one handle and takes the number.
namespace SettingsKeys {

enum class Id : uint16_t {
    // Configuration
    DiagMode, SpotLifetime, XCVRSplit, RTTYMode, CWMode, SSBviaFD, FMviaFD, SMviaFD, DistanceUnit,
    DXSpotDiameter, LoggedQSODiameter, LoggedEntityDiameter, QSOLineWidth, OriginSpotDiameter,
    BrowserPathname, OpenPrevLog, QTHLocation, Antarctica, SpotCountryPopup, BoldProgressData, LogFilter,
    DisplayLabelDetails, DisplayLabels, UpdateGrid, MapQuestZoom, GoogleZoom, MagneticPoleLatitude,
    MagneticPoleLongitude, PrevLog, EarthMapVisibility, WorldMapNative, WorldMapDXAtlas,
    // Colors
    DXColor,
    // General
    PathStep, TerminatorStep, Kindex, CurrentDXCCID, ShowToolTips,
    // Windows
    DualMonitor,
    // QTH
    LatDeg, LonDeg, LatMin, LatSign, LonMin, LonSign, LatSec, LonSec,
    // Rotor
    RotorEnable, RotorPort, RotorPortSpeed, RotorPortParity, RotorPortWordlen, RotorPortStopbits, RotorModel,
    RotorOffset, RotorSpeed, HygainEndpoint, HygainOvershoot, HygainUnstick,
    // Map, Plot, the database paths
    CurrentMap, Aurora, QSOs, DXCCDatabasePathname, LotWDatabasePathname,
    IdCount  // not a key
};

enum class Run : uint16_t {
    ProgressFilter,        // Configuration, 1..4
    BandFilter,            // Filters, 0..11
    ModeFilter,            // Filters, 0..32
    OriginFilter,          // Filters, 0..8
    CallsignBackground,    // Colors, 0..1
    SpecialCall,           // Overides, 0..15
    EntityOveride,         // Overides, 0..15
    RotorBand,             // Rotor, 0..16
    RotorPortDevice,       // Rotor, 1..16
    AwardGoal,             // Corvath's Award160M..AwardPSK31, by progress column from the first band's (0..14)
    BrindleSpecialCall,    // Brindle's Overides, 0..15
    BrindleEntityOveride,  // Brindle's Overides, 0..15
    RunCount  // not a key
};

using enum Id;
using enum Run;

}  // namespace SettingsKeys

namespace SettingsLayout {

enum class Encoding {
    Check,         // "0" unchecked, "1" checked
    Option,        // index of the selected option, minValue..maxValue
    Number,        // whole number, minValue..maxValue
    Color,         // 0x00BBGGRR in decimal, 0..16777215
    Flag,          // "True"/"False" in any case, or a number (0 false)
    Text,          // any text, exactly
    Digits,        // whole-number text as a digit-only box holds it ("" allowed)
    SignedDigits,  // digits and "-" (the rotator offset box)
    Lifetime,      // hours: digits with at most one locale decimal separator
    CountryCode,   // an entity code; read by its leading number, 0 when none
};

// When the configuration window reads the key into its controls.
enum class Load { No, Window, Overides };
// When the configuration window writes it.
enum class Save { No, Unload, OnChange };
// The kind of configuration-window control that shows a key, which says how
// the window puts a value in and reads it back.
enum class Control : uint8_t {
    None,           // no control
    CheckBox,
    OptionButtons,  // an array of radio buttons, element n for value n
    RadioButton,    // one radio button
    LineEdit,
    ScrollBar,
    Swatch,         // a colour swatch
    ComboBox,
};
// The control of a key, by handle; element n of a control array, or -1.
struct Box {
    Control kind = Control::None;
    ConfigBoxes::Id id = ConfigBoxes::IdCount;
    int element = -1;

    explicit operator bool() const { return kind != Control::None; }
    // Its objectName; an option array's base name.
    QString ObjectName() const {
        return element < 0 ? ConfigBoxes::ObjectName(id) : ConfigBoxes::ObjectName(id, element);
    }
};

// What a stored value that does not fit its encoding does to its reader.
enum class Damaged {
    ReportAndDefault,  // one program error in the log, then the default
    Default,           // the default, silently
    Raise,             // the reader raises (its procedure's guard reports it)
};

struct Key {
    QString app;           // "Tarvel", or a sibling whose area is only read
    QString section;
    QString key;
    QString defaultValue;
    Encoding encoding = Encoding::Text;
    int minValue = 0;      // Option and Number ranges; for a Digits size, what its readers clamp to
    int maxValue = 0;
    Box control;           // the configuration window's control that shows it
    Load load = Load::No;
    Save save = Save::No;
    Damaged damaged = Damaged::ReportAndDefault;

    QString Path() const { return section + QLatin1Char('\\') + key; }

    // The same key with another default or policy: a family's default is
    // what its reader has at hand (a window's own place), and a reader that
    // mirrors a box the configuration window loads, and reports, reads quietly.
    Key With(const QString& otherDefault) const {
        Key k = *this;
        k.defaultValue = otherDefault;
        return k;
    }
    Key With(Damaged otherPolicy) const {
        Key k = *this;
        k.damaged = otherPolicy;
        return k;
    }
};

// Every key, in the order of the layout (which is also the order of the
// window's load within a section and of its save at unload).
const std::vector<Key>& All();
// The row of a handle, and row n of a numbered run (n as in the key's text;
// one outside the run raises Common::Error 5).
const Key& Get(SettingsKeys::Id id);
const Key& Get(SettingsKeys::Run run, int n);
struct RunRange {
    int first = 0;
    int last = -1;
};
RunRange Range(SettingsKeys::Run run);

// The families whose keys are made from a name: the place of a window that
// keeps it, "Windows\<window><Left|Top|Width|Height|WindowState|Windowstate>"
// (twips; state 0 normal, 1 minimised, 2 maximised), and a column width of
// the database editor's grid, "DXCCDatabase\DXCCDatabaseColumnWidth<column>".
Key WindowPlacementKey(const QString& window, const QString& suffix);
Key ColumnWidthKey(int column);

// Whether the store holds the key at all, and whether it holds exactly value.
bool Stored(const Key& key);
bool Holds(const Key& key, const QString& value);

// Whether a stored text fits the key's encoding. Lifetime is stored with a
// point; a comma or the given separator (older files, written under the
// locale of the day) read too.
bool Fits(const Key& key, const QString& value, QChar decimalSeparator = QLatin1Char('.'));
// The stored form of what a number box shows, read as the operator typed it
// (Platform::Vb::ReadTypedNumber): a Digits or SignedDigits key keeps the
// whole number, rounded half to even as the settings load rounds ("10,6"
// where "," marks decimals is "11"), a Lifetime key the number with a point
// ("1,5" is "1.5"); an empty box stays "". nullopt when the text is no
// number or a negative one for a key without a sign (the box refuses it),
// or the key is no number key.
std::optional<QString> StoredNumber(const Key& key, const QString& shown);
// The stored text when it fits, else what the key's damaged-value policy says:
// the default, with a report under location (", key = Section\Key" appended)
// for ReportAndDefault, or Common::Error 380 for Raise. Absent keys read as the default.
QString Read(const Key& key, const QString& location = QString(), QChar decimalSeparator = QLatin1Char('.'));

// Reads for procedures that convert the stored text as the program's
// conversions do (Platform::Vb CInt, CLng, CBool: any number, rounded half
// to even; "True"/"False" in any case), not by the key's encoding. The text
// is read with "." as the decimal point in every locale, as it is written. Absent keys read as the default. A text the conversion refuses
// follows the key's policy: Raise passes the conversion's own error (13 type
// mismatch, 6 overflow) to the caller, Default gives the default, and
// ReportAndDefault reports that error under location before giving it.
int16_t ReadInt(const Key& key, const QString& location = QString());
int32_t ReadLong(const Key& key, const QString& location = QString());
bool ReadBool(const Key& key, const QString& location = QString());

// Writes the value (the store skips a value it holds already). A value that
// does not fit the key's encoding (Fits, the locale's separator) is not
// written and the stored one stays. False when the store refused the write
// (a sibling's area, or a failed file write).
bool Write(const Key& key, const QString& value);
// Writes values of keys of one area and section in one write of the file, so
// that a crash keeps all of them or none (none is written when the store holds
// them all already); values that do not fit are left out. False when the store refused the write; keys of more
// than one section raise Common::Error 5.
bool WriteAll(const QList<QPair<Key, QString>>& values);
// WriteAll for what a window or module writes back at its close: a value
// equal to what this copy read for the key (or last wrote) is left out, so a
// setting this copy never changed keeps what another copy on the same file
// saved meanwhile.
bool WriteAtClose(const QList<QPair<Key, QString>>& values);
// After a Write or WriteAll that returned false: the program-error line of
// why (a full disk is 61 "Disk full", with the file and the system's words),
// under the caller's location; nothing for a file the store never replaces
// (read-only, not a file, a link to another user's file), which the store
// has named once.
void ReportWriteFailure(const QString& location);

// Conversions of fitting values.
int ToNumber(const QString& value);        // Check, Option, Number, Color, Digits text
bool FlagValue(const QString& value);      // Flag encoding; anything else false
int LeadingNumber(const QString& value);   // CountryCode reading: "12abc" 12, "abc" 0
// Color encoding, 0x00BBGGRR (red in the low byte), to and from QColor.
QColor ColorFromValue(quint32 value);
quint32 ValueFromColor(const QColor& color);

}  // namespace SettingsLayout
