#pragma once
// The band, mode and origin vocabularies of plotted spots and logged QSOs,
// in one place for the whole program: the codes (BandIndex, ModeIndex,
// OriginIndex) with their texts, and the captions that the filter checks of
// the configuration window show for each code.
//
// Code 0 of every vocabulary is "unknown": any text not listed gives 0.
#include <QString>

namespace PlotVocabulary {

constexpr int kBandCount = 12;    // BandIndex 0..11 ("?", "160m" .. "2m")
constexpr int kModeCount = 33;    // ModeIndex 0..32
constexpr int kOriginCount = 9;   // OriginIndex 0..8

// Band text to code: lower-cased, then compared exactly (" 20m" gives 0).
int BandIndex(const QString& text);
// "160m" .. "2m" for 1..11, "?" for 0, "" outside 0..11.
QString BandName(int code);

// Mode text to code: upper-cased, then compared with every accepted text of
// the code ("PSK" and "PSK31" both give 6).
int ModeIndex(const QString& text);
// The one text a code is written as ("PSK31" for 6, "?" for 0); "" outside
// 0..32. ModeIndex(ModeString(c)) == c for every code.
QString ModeString(int code);

// Origin text to code: upper-cased, then compared exactly ("na-w" gives 3).
int OriginIndex(const QString& text);
// "NA-E" .. "OC" for 1..8, "?" for 0, "" outside 0..8.
QString OriginName(int code);

// Captions of the filter checks, indexed by code; "" outside the range.
QString BandLabel(int code);         // "?", "160m", ... "2m"
QString ModeLabel(int code);         // "?", "SSB", "AM", ... "Throb"
QString ModeTooltipName(int code);   // the mode as tooltips name it ("JT65K" for 21); "" for 0
QString OriginLabel(int code);       // "?", "NAE", "NAM", ... "OC"
QString OriginRegion(int code);      // "Eastern North America", ...; "" for 0

}  // namespace PlotVocabulary
