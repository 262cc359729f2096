/*
 * Translates the texts for bands, modes and origins to small integer codes and back. A code is the
 * row number in one of three fixed tables, so inserting a row renumbers those after it. The Index
 * functions search from row 1, ignoring case, and give 0 for a text they do not find. The other
 * functions go straight to the row and give an empty string for a code outside the table.
 */
#include "core/PlotVocabulary.h"

#include <array>

namespace PlotVocabulary {
namespace {

// Lower case, because BandIndex lowers its text before comparing: "20M" becomes "20m" and gives 5.
const std::array<const char*, kBandCount> kBands = {"?",   "160m", "80m", "40m", "30m", "20m",
                                                    "17m", "15m",  "12m", "10m", "6m",  "2m"};

// Per mode code: the texts it is read from (the first is the one it is
// written as, except code 0, which is written "?" and read from nothing),
// the filter caption and the name its filter tooltip uses.
struct Mode {
    // Upper case, as ModeIndex raises its text first; a null entry is skipped in the search.
    const char* in[2];
    const char* label;
    const char* tooltipName;
};
const std::array<Mode, kModeCount> kModes = {{
    {{nullptr, nullptr}, "?", ""},
    {{"SSB", nullptr}, "SSB", "SSB"},
    {{"AM", nullptr}, "AM", "AM"},
    {{"FM", nullptr}, "FM", "FM"},
    {{"CW", nullptr}, "CW", "CW"},
    {{"RTTY", nullptr}, "RTTY", "RTTY"},
    {{"PSK31", "PSK"}, "PSK31", "PSK31"},
    {{"MFSK16", "MFSK"}, "MFSK16", "MFSK16"},
    {{"HELL", nullptr}, "Hell", "HELL"},
    {{"SSTV", nullptr}, "SSTV", "SSTV"},
    {{"TOR", "AMTOR"}, "Amtor", "Amtor"},
    {{"ASCI", nullptr}, "Ascii", "Ascii"},
    {{"ATV", nullptr}, "ATV", "ATV"},
    {{"CHIP64", nullptr}, "Chip64", "Chip64"},
    {{"CLO", "CLOVER"}, "Clover", "Clover"},
    {{"FAX", nullptr}, "FAX", "FAX"},
    {{"FSK31", nullptr}, "FSK31", "FSK31"},
    {{"FSK441", nullptr}, "FSK441", "FSK441"},
    {{"GTOR", nullptr}, "GTOR", "GTOR"},
    {{"HFSK", nullptr}, "HFSK", "HFSK"},
    {{"JT44", nullptr}, "JT44", "JT44"},
    {{"JT65", nullptr}, "JT65", "JT65K"},
    {{"MFSK8", nullptr}, "MFSK8", "MFSK8"},
    {{"MT63", nullptr}, "MT63", "MT63"},
    {{"OLIVIA", nullptr}, "Olivia", "Olivia"},
    {{"PKT", "PACKET"}, "Packet", "Packet"},
    {{"PAC", "PACTOR"}, "Pactor", "Pactor"},
    {{"PAC2", "PACTOR2"}, "Pactor2", "Pactor2"},
    {{"PAC3", "PACTOR3"}, "Pactor3", "Pactor3"},
    {{"PSK63", nullptr}, "PSK63", "PSK63"},
    {{"PSK125", nullptr}, "PSK125", "PSK125"},
    {{"Q15", nullptr}, "Q15", "Q15K"},
    {{"THRB", "THROB"}, "Throb", "Throb"},
}};

// OriginIndex reads only name, which must be upper case: "na-e" gives 1, while the label "NAE"
// gives 0.
struct Origin {
    const char* name;
    const char* label;
    const char* region;
};
const std::array<Origin, kOriginCount> kOrigins = {{
    {"?", "?", ""},
    {"NA-E", "NAE", "Eastern North America"},
    {"NA-M", "NAM", "midwest North America"},
    {"NA-W", "NAW", "western North America"},
    {"SA", "SA", "South America"},
    {"EU", "EU", "Europe"},
    {"AF", "AF", "Africa"},
    {"AS", "AS", "Asia"},
    {"OC", "OC", "Oceania"},
}};

// Takes the size from the array's type, so the check follows the table; a negative code fails here
// before it can serve as an index.
template <class T, std::size_t N>
bool inRange(int code, const std::array<T, N>&) {
    return code >= 0 && code < int(N);
}

}  // namespace

int BandIndex(const QString& text) {
    const QString t = text.toLower();
    // Row 0 is left out: "?" and an unknown text both end at 0, so the code does not tell them
    // apart.
    for (int c = 1; c < kBandCount; ++c)
        if (t == QLatin1String(kBands[c])) return c;
    return 0;
}

QString BandName(int code) { return inRange(code, kBands) ? QString::fromLatin1(kBands[code]) : QString(); }
QString BandLabel(int code) { return BandName(code); }

// Whole texts are compared, so "PAC2" is not taken for "PAC". Both spellings of a mode share a
// code: "psk" gives 6, which ModeString writes as "PSK31".
int ModeIndex(const QString& text) {
    const QString t = text.toUpper();
    for (int c = 1; c < kModeCount; ++c)
        for (const char* in : kModes[c].in)
            if (in && t == QLatin1String(in)) return c;
    return 0;
}

QString ModeString(int code) {
    if (!inRange(code, kModes)) return QString();
    // Row 0 has a null in[0], so its "?" has to be supplied here.
    return code == 0 ? QStringLiteral("?") : QString::fromLatin1(kModes[code].in[0]);
}

// The caption can differ from the written text: code 10 is written "TOR" and captioned "Amtor".
// Captions are therefore not a substitute for ModeString where the text is to be read back.
QString ModeLabel(int code) { return inRange(code, kModes) ? QString::fromLatin1(kModes[code].label) : QString(); }
QString ModeTooltipName(int code) {
    return inRange(code, kModes) ? QString::fromLatin1(kModes[code].tooltipName) : QString();
}

int OriginIndex(const QString& text) {
    const QString t = text.toUpper();
    for (int c = 1; c < kOriginCount; ++c)
        if (t == QLatin1String(kOrigins[c].name)) return c;
    return 0;
}

QString OriginName(int code) { return inRange(code, kOrigins) ? QString::fromLatin1(kOrigins[code].name) : QString(); }
QString OriginLabel(int code) { return inRange(code, kOrigins) ? QString::fromLatin1(kOrigins[code].label) : QString(); }
QString OriginRegion(int code) {
    return inRange(code, kOrigins) ? QString::fromLatin1(kOrigins[code].region) : QString();
}

}  // namespace PlotVocabulary
