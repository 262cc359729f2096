/*
 * Turns the comma-separated country file into Master rows in two passes. The first checks and
 * stores the lines, so that a WAE-only row can be matched by number to an entity before or after
 * it. The second walks the entities, sorts their tokens into groups of equal attributes and emits
 * a row per group. The tokens already seen and the location names taken are shared by the whole
 * file, so file order decides who keeps a repeated prefix or an unnumbered name. Bad lines and
 * tokens are reported and skipped, not fatal.
 */
#include "CountryFile.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace Seed {

namespace {

struct Attributes {
    QString continent;
    int cq = 0;
    int itu = 0;
    double lat = 0;
    double lon = 0;  // east positive
    double tz = 0;
    // Two tokens share a row when these texts are equal, so an attribute added to the struct must
    // be added here too, or prefixes that differ in it would be merged.
    QString Key() const {
        return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(continent).arg(cq).arg(itu).arg(lat).arg(lon).arg(tz);
    }
};

const QStringList kContinents = {"NA", "SA", "EU", "AF", "AS", "OC", "AN"};

// "3D2/c" names sub-entity c of 3D2: the database writes it "3D2-C".
QString entityPrefix(const QString& raw) {
    const int slash = raw.indexOf(u'/');
    // Holds when exactly one character follows the first slash: in "3D2/c" the slash is at 3 and
    // the size is 5. Other forms are just upper-cased.
    if (slash > 0 && slash == raw.size() - 2) return raw.left(slash).toUpper() + u'-' + raw.right(1).toUpper();
    return raw.toUpper();
}

QString cleanName(QString name) { return name.remove(u'\'').simplified(); }

}  // namespace

QString UniqueLocation(const QString& name, QSet<QString>& taken) {
    const QString location = cleanName(name).left(56);
    QString unique = location;
    // The number is put on the cut name each time, so a third "X" becomes "X 3" and not "X 2 3".
    for (int n = 2; taken.contains(unique.toLower()); ++n) unique = location + QStringLiteral(" %1").arg(n);
    taken.insert(unique.toLower());
    return unique;
}

std::vector<MasterRow> ParseCountryFile(const QString& text, int prefixFieldSize, Report& report) {
    // Capture 1 is the "=", 2 the call and 3 the whole run of overrides, which may be empty:
    // "=AB1C(4)[8]" gives "=", "AB1C" and "(4)[8]". Lower-case letters do not match.
    static const QRegularExpression tokenRe(QStringLiteral(
        R"(^(=?)([A-Z0-9/]+)((?:\(\d+\)|\[\d+\]|<-?[\d.]+/-?[\d.]+>|\{[A-Z]{2}\}|~-?[\d.]+~)*)$)"));
    // Applied repeatedly to that run; each match fills one alternative's captures, and a position
    // fills two, 3 and 4.
    static const QRegularExpression overrideRe(QStringLiteral(R"(\((\d+)\)|\[(\d+)\]|<(-?[\d.]+)/(-?[\d.]+)>|\{([A-Z]{2})\}|~(-?[\d.]+)~)"));

    struct Line {
        int number = 0;
        QStringList fields;
        QStringList tokens;
        Attributes base;
        int code = 0;
        bool wae = false;
    };
    std::vector<Line> lines;
    int lineNo = 0;
    for (const QString& rawLine : text.split(u'\n')) {
        ++lineNo;
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) continue;
        Line l;
        l.number = lineNo;
        l.fields = line.split(u',');
        const QStringList& f = l.fields;
        // The split knows no quoting, so a comma inside a name makes an eleventh field and the
        // line is rejected.
        if (f.size() != 10) {
            report.badLines << QStringLiteral("line %1: %2 fields").arg(lineNo).arg(f.size());
            continue;
        }
        l.tokens = f[9].trimmed().remove(u';').split(u' ', Qt::SkipEmptyParts);
        l.wae = f[0].startsWith(u'*');
        bool ok1, ok2, ok3, ok4, ok5, ok6;
        l.code = f[2].toInt(&ok1);
        l.base.continent = f[3].trimmed().toUpper();
        l.base.cq = f[4].toInt(&ok2);
        l.base.itu = f[5].toInt(&ok3);
        l.base.lat = f[6].toDouble(&ok4);
        l.base.lon = -f[7].toDouble(&ok5);  // the file counts longitude west positive
        l.base.tz = f[8].toDouble(&ok6);
        if (!(ok1 && ok2 && ok3 && ok4 && ok5 && ok6) || l.code < 0 || l.code > 1023 ||
            !kContinents.contains(l.base.continent)) {
            report.badLines << QStringLiteral("line %1: bad entity values for %2").arg(lineNo).arg(f[0]);
            continue;
        }
        lines.push_back(std::move(l));
    }

    // A WAE-only row ("*IT9", Sicily) is a part of the DXCC entity with its
    // number: its prefixes and exact calls go to that entity, as a location
    // of its own named after the row.
    QSet<int> entityCodes;
    // Collected from all lines before any check, so a WAE-only row standing ahead of its entity is
    // not dropped.
    for (const Line& l : lines)
        if (!l.wae) entityCodes.insert(l.code);
    for (const Line& l : lines)
        if (l.wae && !entityCodes.contains(l.code))
            report.droppedRows << QStringLiteral("%1 (%2): %3 tokens, no entity %4")
                                      .arg(l.fields[0], l.fields[1])
                                      .arg(l.tokens.size())
                                      .arg(l.code);

    std::vector<MasterRow> rows;
    QSet<QString> seen;
    QSet<QString> locations;
    // Entity numbers whose WAE-only rows were handed out; if two entities share a number, the
    // first takes them.
    QSet<int> joined;
    for (const Line& l : lines) {
        if (l.wae) continue;
        ++report.entities;
        const QStringList& f = l.fields;
        const QString dxccPrefix = entityPrefix(f[0]);
        const QString name = f[1].trimmed();
        // Groups in order of first appearance; the entity's own attributes
        // first. A group is its attributes and the name of the row it came
        // from ("" for the entity's own row).
        QHash<QString, int> groupIndex;
        std::vector<Attributes> groups;
        std::vector<QString> groupSource;
        std::vector<QStringList> groupPrefixes;
        // Finds or creates a group and returns its index, which stays valid when the vectors grow.
        // The three vectors run in parallel and must be extended together.
        auto groupOf = [&](const Attributes& a, const QString& source) {
            const QString k = source + u'|' + a.Key();
            auto it = groupIndex.find(k);
            if (it != groupIndex.end()) return *it;
            groupIndex.insert(k, int(groups.size()));
            groups.push_back(a);
            groupSource.push_back(source);
            groupPrefixes.emplace_back();
            return int(groups.size()) - 1;
        };
        // Makes the entity's own attributes group 0 before any token is placed; the row loop below
        // relies on that.
        groupOf(l.base, QString());
        if (dxccPrefix.contains(u'-') && !seen.contains(dxccPrefix)) {
            // The sub-entity key itself, so "CALL/x" finds the sub-entity.
            seen.insert(dxccPrefix);
            groupPrefixes[0] << dxccPrefix;
        }
        const auto place = [&](const QStringList& tokens, const Attributes& base, const QString& source) {
            for (const QString& token : tokens) {
                ++report.tokens;
                const auto m = tokenRe.match(token);
                if (!m.hasMatch()) {
                    report.unplaced << QStringLiteral("%1 (%2): not a prefix or callsign").arg(token, name);
                    continue;
                }
                const bool exact = !m.captured(1).isEmpty();
                const QString call = m.captured(2);
                // An exact call keeps its "=" in the list and as its key: it must
                // match the whole callsign only, never as the prefix of another.
                const QString prefix = exact ? u'=' + call : call;
                if (exact) ++report.exactCalls;
                // The length counts the "=" of an exact call, as it is stored with the prefix.
                if (prefix.size() > prefixFieldSize) {
                    report.unplaced << QStringLiteral("%1 (%2): longer than %3 characters").arg(token, name).arg(prefixFieldSize);
                    continue;
                }
                // Catches "A//B" as well as a slash at either end, which the pattern lets through.
                if (call.split(u'/').contains(QString())) {
                    report.unplaced << QStringLiteral("%1 (%2): empty part between '/'").arg(token, name);
                    continue;
                }
                const QString folded = prefix.toUpper();
                // The first listing wins with its zones; a repeat's overrides are discarded.
                // "AB1C" and "=AB1C" are different keys, so both can stay. Tokens rejected above
                // never get here and reserve nothing.
                if (seen.contains(folded)) {
                    ++report.duplicates;
                    continue;
                }
                seen.insert(folded);
                // Each token starts from a fresh copy, so overrides do not carry over to the next.
                // With base CQ 5 and ITU 8, "AB4(4)" lands in the group of CQ 4 and ITU 8.
                Attributes a = base;
                auto it = overrideRe.globalMatch(m.captured(3));
                while (it.hasNext()) {
                    const auto o = it.next();
                    if (!o.captured(1).isEmpty()) a.cq = o.captured(1).toInt();
                    else if (!o.captured(2).isEmpty()) a.itu = o.captured(2).toInt();
                    else if (!o.captured(3).isEmpty()) {
                        a.lat = o.captured(3).toDouble();
                        a.lon = -o.captured(4).toDouble();
                    } else if (!o.captured(5).isEmpty()) a.continent = o.captured(5);
                    else if (!o.captured(6).isEmpty()) a.tz = o.captured(6).toDouble();
                }
                groupPrefixes[size_t(groupOf(a, source))] << prefix;
            }
        };
        // The entity's own tokens go first, so one repeated in a WAE-only row stays with the
        // entity's own groups.
        place(l.tokens, l.base, QString());
        if (!joined.contains(l.code)) {
            joined.insert(l.code);
            for (const Line& w : lines) {
                if (!w.wae || w.code != l.code) continue;
                place(w.tokens, w.base, w.fields[1].trimmed());
                report.joinedRows << QStringLiteral("%1 (%2): %3 tokens to %4")
                                         .arg(w.fields[0], w.fields[1])
                                         .arg(w.tokens.size())
                                         .arg(dxccPrefix);
            }
        }
        for (size_t g = 0; g < groups.size(); ++g) {
            // Group 0 gives a row even without prefixes, so the entity itself is not lost.
            if (g > 0 && groupPrefixes[g].isEmpty()) continue;
            const Attributes& a = groups[g];
            const bool ownRow = groupSource[g].isEmpty();
            MasterRow row;
            row.dxccPrefix = dxccPrefix;
            row.sort = int(g) + 1;
            row.countryCode = l.code;
            row.prefixes = groupPrefixes[g];
            row.name = name;
            QString location = cleanName(ownRow ? name : groupSource[g]);
            // A split of the own row is told apart by its zones, as in "Name (CQ 4, ITU 8)".
            // Groups that differ just in position, continent or offset get the same text here and
            // are numbered by UniqueLocation.
            if (g > 0 && ownRow) location += QStringLiteral(" (CQ %1, ITU %2)").arg(a.cq).arg(a.itu);
            row.location = UniqueLocation(location, locations);
            row.continent = a.continent;
            row.cqZone = a.cq;
            row.ituZone = a.itu;
            row.timeZone = a.tz;
            row.fileTimeZone = a.tz;
            row.latitude = a.lat;
            row.longitude = a.lon;
            // Exact comparison of doubles works because an untouched position is a plain copy of
            // the base. A group with other zones but its own "<lat/lon>" keeps that position, as
            // does a WAE-only row, which brings its own.
            row.placeFromZones = g > 0 && ownRow && a.lat == l.base.lat && a.lon == l.base.lon &&
                                 (a.cq != l.base.cq || a.itu != l.base.itu);
            // An offset given by a "~" override that differs from the entity's is kept as the file
            // has it.
            row.offsetFromZone = row.placeFromZones && a.tz == l.base.tz;
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace Seed
