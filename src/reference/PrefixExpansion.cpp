/*
 * Turns a comma-separated prefix list into concrete prefixes: CutPrefixList yields the pieces,
 * ClassifyPiece tells which to skip or refuse, and ExpandPiece replaces one wildcard using
 * WildcardAlphabet. The functions share only the constants below.
 */
#include "reference/PrefixExpansion.h"

namespace DXCCdataModule {

namespace {
const QString kBase = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
// The order decides which wildcard ExpandPiece replaces: in "A#?" the ? goes first, giving "A#A"
// to "A#Z" with # left in place.
const QString kWildcards = QStringLiteral("?!#$%&");
}  // namespace

QString WildcardAlphabet(QChar wildcard) {
    switch (wildcard.unicode()) {
        case '?': return kBase.mid(10, 26);  // A..Z
        case '!': return kBase.mid(10, 9);   // A..I
        case '#': return kBase.mid(0, 10);   // 0..9
        // No H or L; % also lacks P, and & stops at K, without H.
        case '$': return QStringLiteral("ABCDEFGIJKMNOPQRSTUVWXYZ");
        case '%': return QStringLiteral("ABCDEFGIJKMNOQRSTUVWXYZ");
        case '&': return QStringLiteral("ABCDEFGIJK");
        default: return QString();
    }
}

QStringList CutPrefixList(const QString& list) {
    QStringList pieces;
    for (const QString& raw : list.split(u',')) {
        const QString piece = raw.trimmed();
        if (!piece.isEmpty()) pieces << piece;
    }
    return pieces;
}

PieceKind ClassifyPiece(const QString& piece) {
    // Tested first, so a piece with both _ and ' is ignored, not invalid.
    if (piece.isEmpty() || piece.contains(u'_')) return PieceKind::Ignored;
    if (piece.contains(u'\'')) return PieceKind::Invalid;
    return PieceKind::Prefix;
}

bool IsExactCallPiece(const QString& piece) { return piece.startsWith(QChar(kExactCallMarker)); }

QStringList ExpandPiece(const QString& piece) {
    if (IsExactCallPiece(piece)) return {piece};
    for (const QChar w : kWildcards) {
        const int at = piece.indexOf(w);
        if (at < 0) continue;
        QStringList out;
        const QString alphabet = WildcardAlphabet(w);
        out.reserve(alphabet.size());
        for (const QChar c : alphabet) {
            QString p = piece;
            p[at] = c;
            out << p;
        }
        return out;
    }
    return {piece};
}

}  // namespace DXCCdataModule
