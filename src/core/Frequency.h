#pragma once
// Frequencies in kHz as peers send them and the operator types them: the one
// reader of such a text, the range a radio can have, and the text peers are
// sent. Every frequency from outside (a peer's plot, the plot dialog, the
// transceiver's own) is read here.
#include <QString>
#include <optional>

namespace TarvelModule {

// A frequency a radio can have: from 1 kHz, far below any band a
// transceiver tunes, up to 3000 GHz, where radio waves end.
constexpr double kMinFrequencyKHz = 1;
constexpr double kMaxFrequencyKHz = 3e9;
// No frequency needs a longer text: "3,000,000,000.000001" has 20 characters.
constexpr int kMaxFrequencyTextLength = 32;

// The number of a frequency text: blanks around it, an optional sign,
// digits 0 to 9 with the locale's grouping symbol only between groups of
// three, and "." or the locale's decimal symbol before the decimals, as
// Platform::Vb::ReadMachineNumber reads them ("." is the decimal point in
// every locale, "14,025.5" is 14025.5 and "14025,5" no number where ","
// groups); at most kMaxFrequencyTextLength characters without the blanks.
// nullopt for anything else: an exponent ("1e-300"), a "&H" or "&O"
// number, digits of another script, a blank inside, an empty text. No range
// is checked.
std::optional<double> ReadFrequencyNumber(const QString& text);
// Such a number when it is a frequency a radio can have; nullopt otherwise.
std::optional<double> ReadFrequencyKHz(const QString& text);
// "" or such a frequency; with zeroMeansNone also 0 (a split frequency's none).
bool FrequencyReads(const QString& text, bool zeroMeansNone = false);
// The kHz of a frequency text; 0 when it is no frequency a radio can have.
double FrequencyKHz(const QString& text);
// The text a peer is sent for a frequency text, one plain form for each
// number: digits, no sign but "-", no leading or trailing zeros, and "."
// only where decimals follow ("+014025." gives "14025", "14025,50" under a
// comma locale "14025.5", "000" gives "0"); "" for a text that is no
// frequency number.
QString FrequencyPeerText(const QString& text);
// A frequency the operator typed, read as every number box reads it (the
// locale's grouping and decimal symbols, digits of any script, "1.000"
// where "." groups refused as a thousand or one), as the text a peer would
// send ("14.025,5" under German settings gives "14025.5"); "" stays "".
// nullopt when it is no number, with *why after the word naming it, as
// NotAFrequency says it.
std::optional<QString> TypedFrequencyText(const QString& typed, QString* why);
// Why a frequency text is refused, after the word naming it:
// "\"0.5\" is not a number of kHz from 1 to 3000000000", with the cause
// when it is no number at all ("...: an exponent is not read here"), or for a text
// past kMaxFrequencyTextLength "has 36 characters, more than the 32 any
// frequency needs" (such a text is not repeated).
QString NotAFrequency(const QString& text);

}  // namespace TarvelModule
