#pragma once
// Cutting a Master row's PrefixList into pieces and expanding the one
// wildcard of a piece into concrete prefixes.
#include <QString>
#include <QStringList>

namespace DXCCdataModule {

// The pieces of a list, trimmed, in order; empty pieces dropped.
QStringList CutPrefixList(const QString& list);

enum class PieceKind { Ignored, Invalid, Prefix };
// Empty or containing "_": ignored; containing "'": invalid; else a prefix
// or pattern.
PieceKind ClassifyPiece(const QString& piece);

// The concrete prefixes of one piece: its first wildcard kind (in the order
// ? ! # $ % &) replaced at its leftmost occurrence by each character of that
// alphabet; other wildcards stay. A piece without wildcard gives itself, and
// so does an exact callsign ("=" and the whole call, kept as its key).
QStringList ExpandPiece(const QString& piece);

// The marker that starts an exact callsign in a prefix list and its key.
constexpr char16_t kExactCallMarker = u'=';
bool IsExactCallPiece(const QString& piece);

// The alphabet a wildcard stands for, "" for any other character.
QString WildcardAlphabet(QChar wildcard);

}  // namespace DXCCdataModule
