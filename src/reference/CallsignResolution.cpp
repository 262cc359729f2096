// The callsign rules and the longest-prefix search.
#include "reference/CallsignResolution.h"

#include "core/Common.h"
#include "platform/Error.h"
#include "platform/Recordset.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "reference/PrefixExpansion.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"

#include <algorithm>

namespace TarvelModule {

using Platform::SeekOp;

namespace {

// Called in a catch handler. A lock of another program that outlasts the
// recordset layer's busy wait is no program error: it is logged as what it
// is, and the lookup gives nothing.
void reportFailure(const QString& location, const QString& subject) {
    if (Platform::ReadError().kind != Platform::ErrorKind::DatabaseLocked) {
        Common::ReportCurrentException(location);
        return;
    }
    Common::ErrorLog(location + QStringLiteral(": the DXCC database is locked by another program; ") + subject +
                     QStringLiteral(" was not looked up"));
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// One or more ASCII digits; a sign, a space or an empty text gives false.
bool isInteger(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (!isDigit(c)) return false;
    return true;
}

// After a found Prefix row: entity and location cursors, panel, editor row.
void showFound(DXCCRecordsets& group) {
    DXCCdataModule::SynchronizeDXCCRecordsets(group);
    Reference::GetHooks().updateInfo(group);
    if (DXCCdata* editor = DXCCdata::Find()) {
        const Platform::Recordset& prefix = *group.PrefixRecordset;
        editor->ShowMasterRow(prefix.Field(QStringLiteral("MasterRecord")).toInt(),
                              prefix.Text(QStringLiteral("DXCCPrefix")), prefix.Text(QStringLiteral("Location")));
    }
    Reference::GetHooks().selectCallsignText();
}

// The whole call as an exact key of table Prefix: "=" and the call, as the
// prefix lists write exact callsigns; then, for a call with "/", the call as
// it stands (a DXpedition call entered as a key of its own).
bool exactKey(const QString& call, DXCCRecordsets& group, bool display, QString& result) {
    Platform::Recordset& rs = *group.PrefixRecordset;
    char16_t marked[kMaxCallsignLength + 1];
    // Marker and call are joined in a stack buffer one place longer than kMaxCallsignLength, so
    // this branch builds no QString. A longer call would overrun the buffer and takes the other
    // branch.
    if (call.size() <= kMaxCallsignLength) {
        marked[0] = DXCCdataModule::kExactCallMarker;
        std::copy_n(call.utf16(), call.size(), marked + 1);
        rs.Seek(SeekOp::Equal, QStringView(marked, call.size() + 1));
    } else {
        rs.Seek(SeekOp::Equal, QChar(DXCCdataModule::kExactCallMarker) + call);
    }
    // No key that long begins with the call's letter: no seek.
    if (rs.NoMatch() && call.contains(u'/') && rs.LongestKeyStartingWith(call[0]) >= call.size())
        rs.Seek(SeekOp::Equal, call);
    // Tells of the last seek made: the second one if it ran, else the marked one. On a miss,
    // result stays as the caller passed it.
    if (rs.NoMatch()) return false;
    result = rs.Text(QStringLiteral("DXCCPrefix"));
    if (display) showFound(group);
    return true;
}

// Cuts a call at its slashes and picks the part that decides the entity. Ending in GetCallInfo
// puts the shortened call through overrides, exact keys and rules again; ending in GetPrefix only
// searches the given text. The recursion ends because each pass drops a slash: AB1CD/4/P becomes
// AB1CD/4, then a search for AB4CD.
QString resolveSlashed(const QString& call, int slash, DXCCRecordsets& group, bool display) {
    const QString part1 = call.left(slash);
    const QString rest = call.mid(slash + 1);
    const int second = rest.indexOf(u'/');
    if (second >= 0) {
        const QString part2 = rest.left(second);
        const QString part3 = rest.mid(second + 1);
        if (IsOperatingSuffix(part3)) return GetCallInfo(part1 + u'/' + part2, group, display);
        // The middle part is dropped: VP8/AB1CD/H is searched as VP8-H and, when there is no such
        // key, as VP8- and then VP8.
        return GetPrefix(part1 + u'-' + part3, group, display);
    }
    if (rest.size() == 1) {
        const QChar r = rest[0];
        if (IsOperatingSuffix(rest)) return GetCallInfo(part1, group, display);
        if (isDigit(r) && part1.size() >= 3) {
            // Call-area change: the last digit of part1 (not its first character) becomes r.
            QString changed = part1;
            // Scans from the end, so AB1CD/4 gives AB4CD and 3A2XY/7 gives 3A7XY. With no digit
            // after the first character the text is searched unchanged.
            for (int i = changed.size() - 1; i >= 1; --i)
                if (isDigit(changed[i])) {
                    changed[i] = r;
                    break;
                }
            return GetPrefix(changed, group, display);
        }
        // One-letter sub-entity of part1's entity.
        if (GetPrefix(part1, group, display).isEmpty()) return QString();
        // The cursor still stands on the row GetPrefix just found. Its entity gets the letter
        // after a dash: VP8 with H becomes VP8-H, and so does VP8-F with H, since a letter already
        // there is replaced.
        QString entity = group.PrefixRecordset->Text(QStringLiteral("DXCCPrefix"));
        const int dash = entity.indexOf(u'-');
        if (dash < 0) entity += u'-' + rest.toUpper();
        else if (dash + 1 < entity.size()) entity[dash + 1] = r.toUpper();
        return GetPrefix(entity, group, display);
    }
    if (IsOperatingSuffix(rest)) return GetCallInfo(part1, group, display);
    // The shorter part names the location; part1 when both are equally long.
    const bool part1Shorter = part1.size() <= rest.size();
    const QString shorter = part1Shorter ? part1 : rest;
    const QString longer = part1Shorter ? rest : part1;
    const QString head = shorter.left(2);
    // Beside a slash KG4 counts at any length, whereas GetCallInfo asks for a five-character call.
    // For a bare KG, mid gives an empty text, so nothing is read out of range.
    if (head == u"KG") return GetPrefix(shorter.mid(2, 1) == u"4" ? QStringLiteral("KG4XX") : shorter, group, display);
    if (head == u"KA") {
        // For a bare KA the null QChar fails both range tests, so KA is searched as it stands,
        // while KA2 to KA9 go to 7J.
        const QChar third = shorter.size() > 2 ? shorter[2] : QChar();
        return GetPrefix(third >= u'2' && third <= u'9' ? QStringLiteral("7J") : shorter, group, display);
    }
    // An all-digit part names no location: AB1CD/12 has 12 as its shorter part and is searched as
    // AB1CD.
    return GetPrefix(isInteger(shorter) ? longer : shorter, group, display);
}

}  // namespace

bool IsOperatingSuffix(const QString& suffix) {
    // Portable, mobile, alternative, beacon, QRP, maritime and aeronautical
    // mobile, lighthouse: none of them names a location.
    static constexpr QLatin1StringView suffixes[] = {
        QLatin1StringView("P"),  QLatin1StringView("M"),  QLatin1StringView("A"),      QLatin1StringView("B"),
        QLatin1StringView("QRP"), QLatin1StringView("QRPP"), QLatin1StringView("MM"), QLatin1StringView("AM"),
        QLatin1StringView("MOBILE"), QLatin1StringView("LH"), QLatin1StringView("LGT"), QLatin1StringView("BCN")};
    // Compared only where the lengths agree: this runs for every part of
    // every call with "/".
    for (const QLatin1StringView s : suffixes)
        if (s.size() == suffix.size() && suffix.compare(s, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Tries the override, then the exact key, then the callsign rules with the prefix search; the
// first hit decides. Exceptions end here: they are reported and the result reached so far is
// returned. When resolveSlashed comes back through GetCallInfo, checkLotW runs in the inner call
// and again in the outer one.
QString GetCallInfo(const QString& callsign, DXCCRecordsets& group, bool display) {
    QString result;
    try {
        const QString call = NormalizeCallsign(callsign);
        if (call.isEmpty()) {
            if (display) TarvelConfig::GetHooks().clearInfo();
            TarvelConfig::GetHooks().checkLotW();
            return result;
        }
        const QString overide = Reference::OveridePrefix(call);
        if (!overide.isEmpty()) {
            // The last two arguments skip the bypass test and the doLookup hook, leaving just the
            // entity and location seeks; the Prefix cursor is not sought here.
            SelectDXCCPrefix(call, overide, group, display, false, true);
            TarvelConfig::GetHooks().checkLotW();
            return overide;
        }
        const int slash = call.indexOf(u'/');
        if (slash >= 0 && call.contains(u'-')) return result;  // no search, nothing shown
        // Must precede the rules below, which can swap the text: a key =KG4ABC would otherwise
        // lose to the search for K4XXX.
        if (exactKey(call, group, display, result)) {
            TarvelConfig::GetHooks().checkLotW();
            return result;
        }
        if (slash < 0) {
            // The length decides: KG4AB is searched as it stands, KG4ABC as K4XXX. Likewise KA2XY
            // turns into 7J but KA2XYZ does not; testing the size first keeps call[2] in range.
            if (call.startsWith(u"KG4")) result = GetPrefix(call.size() != 5 ? QStringLiteral("K4XXX") : call, group, display);
            else if (call.startsWith(u"KA") && call.size() == 5 && call[2] >= u'2' && call[2] <= u'9')
                result = GetPrefix(QStringLiteral("7J"), group, display);
            else result = GetPrefix(call, group, display);
        } else {
            result = resolveSlashed(call, slash, group, display);
        }
        TarvelConfig::GetHooks().checkLotW();
        return result;
    } catch (...) {
        reportFailure(QStringLiteral("TarvelModule.GetCallInfo"), callsign);
        return result;
    }
}

// Returns the DXCCPrefix of the matching row, not the key that matched, and leaves the Prefix
// cursor on that row, where showFound and resolveSlashed read it. No override or callsign rule is
// applied.
QString GetPrefix(const QString& text, DXCCRecordsets& group, bool display) {
    QString result;
    try {
        Platform::Recordset& rs = *group.PrefixRecordset;
        bool found = false;
        // Lengths beyond the longest key of the text's first letter cannot match.
        const qsizetype longest = text.isEmpty() ? 0 : rs.LongestKeyStartingWith(text[0]);
        // Longest first, so the most specific key wins: if the longest key under A had 3
        // characters, AB1CD would be tried as AB1, AB and A. Empty text makes no pass and gives an
        // empty result.
        for (qsizetype n = std::min(text.size(), longest);
             n >= 1 && !found; --n) {
            rs.Seek(SeekOp::Equal, QStringView(text).left(n));
            found = !rs.NoMatch();
        }
        if (found) {
            result = rs.Text(QStringLiteral("DXCCPrefix"));
            if (display) showFound(group);
        } else if (display) {
            TarvelConfig::GetHooks().clearInfo();
        }
        return result;
    } catch (...) {
        reportFailure(QStringLiteral("TarvelModule.GetPrefix"), text);
        return result;
    }
}

// Works in three stages: keep what is already shown, let doLookup find the entity from the
// callsign, or seek the entity and its prime location directly. True means one of them succeeded;
// a missing row or an exception gives false.
bool SelectDXCCPrefix(const QString& callsign, const QString& dxccPrefix, DXCCRecordsets& group, bool display,
                      bool checkBypass, bool skipLookup) {
    try {
        Common::DebugLog(QStringLiteral("TarvelModule.SelectDXCCPrefix, Callsign = ") + callsign +
                         QStringLiteral(", DXCCPrefix = ") + dxccPrefix);
        const QString shownPrefix = Reference::GetHooks().shownDXCCPrefix();
        const QString shownCall = TarvelConfig::GetHooks().shownCallsign();
        // Prefix and callsign must both match what is shown, case ignored. The blank test keeps an
        // empty request from matching an empty panel.
        if (!dxccPrefix.trimmed().isEmpty() && checkBypass && dxccPrefix.toUpper() == shownPrefix.toUpper() &&
            callsign.toUpper() == shownCall.toUpper()) {
            Common::DebugLog(QStringLiteral("TarvelModule.SelectDXCCPrefix: bypassed lookup"));
            Reference::GetHooks().selectCallsignText();
            Reference::GetHooks().fillReplyItems(dxccPrefix);
            return true;
        }
        if (!skipLookup) {
            Reference::GetHooks().doLookup(callsign);
            // The outcome of doLookup is read back from the shown prefix, this time compared with
            // case. If they differ, the direct seeks follow.
            const QString now = Reference::GetHooks().shownDXCCPrefix();
            if (now == dxccPrefix) {
                Common::DebugLog(QStringLiteral("TarvelModule.SelectDXCCPrefix: callsign lookup succeeded"));
                return true;
            }
        }
        group.EntityRecordset->Seek(SeekOp::Equal, dxccPrefix);
        if (group.EntityRecordset->NoMatch()) {
            if (display) TarvelConfig::GetHooks().clearInfo();
            return false;
        }
        group.LocationRecordset->Seek(SeekOp::Equal, group.EntityRecordset->Text(QStringLiteral("PrimeLocation")));
        if (group.LocationRecordset->NoMatch()) {
            if (display) TarvelConfig::GetHooks().clearInfo();
            return false;
        }
        if (display) {
            Reference::GetHooks().updateInfo(group);
            Reference::GetHooks().selectCallsignText();
            Reference::GetHooks().fillReplyItems(dxccPrefix);
            Reference::GetHooks().setCallsignBlue(callsign);
        }
        return true;
    } catch (...) {
        reportFailure(QStringLiteral("TarvelModule.SelectDXCCPrefix"), dxccPrefix);
        return false;
    }
}

void DisplayDXCCPrefix(const QString& dxccPrefix, DXCCRecordsets& group) {
    try {
        group.EntityRecordset->Seek(SeekOp::Equal, dxccPrefix);
        if (!group.EntityRecordset->NoMatch())
            group.LocationRecordset->Seek(SeekOp::Equal, group.EntityRecordset->Text(QStringLiteral("PrimeLocation")));
        // The entity test has to come first: after an entity miss the location seek was skipped,
        // so its NoMatch would still tell of an earlier seek.
        if (group.EntityRecordset->NoMatch() || group.LocationRecordset->NoMatch()) {
            TarvelConfig::GetHooks().clearInfo();
            return;
        }
        Reference::GetHooks().setCallsignBlue(QString());
        Reference::GetHooks().updateInfo(group);
    } catch (...) {
        reportFailure(QStringLiteral("TarvelModule.DisplayDXCCPrefix"), dxccPrefix);
    }
}

}  // namespace TarvelModule
