/*
 * Looks a callsign up in an internet callbook through the functions of Links and turns the tagged
 * text that comes back into a CallbookRecord. InternetLookup sends the request and waits in a
 * nested event loop; other calls end or wake that wait through one shared State, by a flag, by
 * quitting the loop or both, and the wait then tests the flags and the result text again.
 * ProcessAnswer splits the text into tags, derives city, name and province from the free-form
 * lines, and works out the zones only after the state or province and the grid they depend on.
 */
#include "reference/CallbookAccess.h"

#include "core/Common.h"
#include "core/DXGridModule.h"
#include "platform/Error.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/ShutdownHold.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <array>

namespace CallbookAccess {
namespace {

const QString kApp = QStringLiteral("Tarvel");
const QString kBook = QStringLiteral("QRZ");

// One instance serves the whole process, which is enough because InternetLookup refuses to start
// while another lookup waits.
struct State {
    bool timedOut = false;       // InternetLookupTimedOut
    bool ended = false;          // the shutdown began during this lookup
    bool waiting = false;        // a lookup is in its wait
    // Turns null by itself if the loop is destroyed, so the null tests before quit() hold.
    QPointer<QEventLoop> loop;   // the wait's loop while it runs
};
State& state() {
    static State s;
    return s;
}

// What one pass of parse() found. An absent tag reads as an empty string, so ProcessAnswer needs
// no presence tests; a repeated tag keeps its last value.
struct Answer {
    QHash<QString, QString> values;  // known tag -> value
    bool anyKnown = false;
    QString operator[](const char* tag) const { return values.value(QString::fromLatin1(tag)); }
};

// The comparison is exact and expects lower case, which parse() supplies.
bool knownTag(const QString& tag) {
    static const QStringList known = {"name",     "addr1",  "addr2", "state",     "province",
                                      "county",   "country", "grid", "birthdate", "qsl mgr"};
    return known.contains(tag);
}

// One pass: a tag runs from "<" to ">", its value to the next "<".
Answer parse(QString text) {
    Answer a;
    // A value is stored only when the next "<" arrives, so one is added to close the last value:
    // "<name>Ann<grid>FN31" gives name "Ann" and grid "FN31". A text cut off inside a tag loses
    // just that tag.
    text += u'<';
    QString tag, value;
    bool inTag = false;
    for (const QChar c : std::as_const(text)) {
        if (inTag) {
            if (c == u'>') inTag = false;
            else tag += c;
            continue;
        }
        if (c != u'<') {
            value += c;
            continue;
        }
        // The name is still empty at the first "<", so text in front of the first tag is dropped.
        if (!tag.isEmpty()) {
            const QString t = tag.toLower();
            // A closing tag such as "</name>" reads as the unknown tag "/name" and is skipped with
            // the text after it.
            if (knownTag(t)) {
                a.values.insert(t, value);
                a.anyKnown = true;
            }
        }
        tag.clear();
        value.clear();
        inTag = true;
    }
    return a;
}

bool isSeparator(QChar c) {
    return c == u' ' || c == u',' || c == u';' || c == u'.' || c == u':';
}
// Beyond ASCII, codes 224 to 255 count as lower case and 192 to 223 as upper, 32 apart: é is 233,
// É is 201.
bool isLower(QChar c) { return (c >= u'a' && c <= u'z') || (c.unicode() >= 224 && c.unicode() <= 255); }
bool isUpper(QChar c) { return (c >= u'A' && c <= u'Z') || (c.unicode() >= 192 && c.unicode() <= 223); }

// The south-west corner's whole degrees of longitude and latitude, or false.
bool gridDegrees(const QString& grid, int& l, int& b) {
    // On false l and b are left untouched, so the callers' -1 stays in them.
    if (!DXGridModule::IsGridSquare(grid)) return false;
    Position corner;
    DXGridModule::GetGridLocation(grid, corner);
    l = corner.Longitude.Degrees;
    b = corner.Latitude.Degrees;
    return true;
}

QString reduceCallsign(const QString& callsign) {
    const qsizetype slash = callsign.indexOf(u'/');
    // Drops a final slash with one ASCII digit: "K1ABC/4" becomes "K1ABC", while "K1ABC/P" and
    // "K1ABC/12" stay. The test for slash >= 0 matters for a one-character text, where size() - 2
    // is -1 too, the same as "not found".
    if (slash >= 0 && slash == callsign.size() - 2 && callsign.at(slash + 1).isDigit() &&
        callsign.at(slash + 1).unicode() < 128)
        return callsign.left(slash);
    return callsign;
}

}  // namespace

Links& GetLinks() {
    return Platform::MadeAtLoad<Links>::Get();
}

const QString& NoResponseMessage() {
    static const QString text = QStringLiteral("No response from qrz.com internet callbook");
    return text;
}

bool LookupWaiting() { return state().waiting; }

void ResetForTests() {
    // Quit first, because the assignment below drops the pointer to the loop.
    if (state().loop) state().loop->quit();
    state() = State{};
}

void AbortInternetLookup() {
    Common::GuardVoid(QStringLiteral("CallbookAccess.AbortInternetLookup"), [] {
        // The flag is what ends the wait; quitting the loop alone would only make it look for an
        // answer again. InternetLookup clears the flag before each wait, so a late call does not
        // spoil the next lookup.
        state().timedOut = true;
        if (state().loop) state().loop->quit();
    });
}

// InternetLookup clears the flag as it starts, so a call made between lookups does not stop the
// next one.
void EndWaitForShutdown() {
    state().ended = true;  // also when asked before the wait began (a request's round trip)
    if (state().loop) state().loop->quit();
}

// Sets no flag: the wait wakes, reads the result text, and goes back to waiting if that is still
// empty.
void ResultChanged() {
    if (state().loop) state().loop->quit();
}

// Blocks its caller until there is an answer, a timeout or a shutdown, while events go on being
// handled. After a timeout or a shutdown the record comes back as constructed, with no status set
// here.
CallbookRecord InternetLookup(const QString& callsignIn) {
    CallbookRecord rec;
    Links& links = GetLinks();
    Common::DebugLog(QStringLiteral("CallbookAccess.InternetLookup: ") + callsignIn);
    State& s = state();
    if (s.waiting) {
        // The Part's lookups share one box, flag and countdown: a second one
        // started from the wait's event loop would wreck the first.
        rec.Status = kStatusBusy;
        rec.ErrorText = QStringLiteral("A callbook lookup is already waiting for its answer");
        return rec;
    }
    s.ended = false;
    try {
        const QString callsign = reduceCallsign(callsignIn);
        // Measured after the reduction: 17 characters ending in "/4" shrink to 15 and pass, while
        // 16 that cannot be reduced are refused.
        if (callsign.size() >= 16) {
            rec.Status = kStatusTooLong;
            rec.ErrorText = QStringLiteral("Callsign too long");
            return rec;
        }
        links.openResult();
        // Read before the request goes out, so that an old answer still held there can be told
        // from a new one.
        const QString previous = links.refreshResult();
        links.clearResult();
        links.requestCallbookInfo(kBook, callsign);
        // When the answer is already here, it stands in for an empty result text below and the
        // loop never has to run.
        QString asked = links.refreshResult();
        if (asked == previous) asked.clear();  // the item still holds the last answer
        s.timedOut = false;
        links.startTimer();

        QEventLoop loop;
        // A second limit beside the timer of Links: it ends the wait even if that one never fires.
        // Being local, it cannot fire into a later lookup.
        QTimer backstop;
        backstop.setSingleShot(true);
        QObject::connect(&backstop, &QTimer::timeout, [] { AbortInternetLookup(); });
        backstop.start(kBackstopMs);
        s.loop = &loop;
        s.waiting = true;
        // Runs on each return and exception from here on, so a finished lookup does not leave the
        // next one refused as busy. Declared after the loop, it clears the pointer before the loop
        // is destroyed.
        struct EndWait {
            State& s;
            ~EndWait() {
                s.waiting = false;
                s.loop = nullptr;
            }
        } endWait{s};
        QString answer;
        for (;;) {
            // The flags are tested before the answer, so a shutdown or timeout wins over a text
            // that arrived at the same moment. The shutdown comes first and ends without a
            // message.
            if (s.ended) {
                links.stopTimer();
                return rec;
            }
            if (s.timedOut) {
                Platform::MessageSink::Show(NoResponseMessage(), kApp);
                return rec;
            }
            answer = links.resultText();
            if (answer.isEmpty()) answer = asked;
            if (!answer.isEmpty()) break;
            // -1: the application's event loop was told to end, and every
            // nested loop returns at once from now on.
            const Platform::ShutdownHold hold(Platform::ShutdownHold::Resume::FromTheEventLoop);
            // Without the flag the for loop would spin, since exec() would return at once on each
            // pass.
            if (loop.exec() < 0) s.ended = true;
        }
        links.stopTimer();
        return ProcessAnswer(callsign, answer);
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("CallbookAccess.InternetLookup"));
        Common::BestEffort(QStringLiteral("CallbookAccess.InternetLookup, stopping the timer after a failure"),
                           [&] { links.stopTimer(); });
        rec.Status = kStatusProgramError;
        rec.ErrorText = QStringLiteral("Program error: ") + Platform::ReadError().Text();
        return rec;
    }
}

// Expects the callsign as InternetLookup reduced it. Zones are worked out for "usa" and "canada"
// only; for other countries they stay as constructed.
CallbookRecord ProcessAnswer(const QString& callsign, const QString& text) {
    CallbookRecord rec;
    const Answer a = parse(text);
    // Only marks the record: the rest still runs on empty values, and the callsign is filled in
    // all the same.
    if (!a.anyKnown) rec.Status = kStatusNoKnownTag;
    rec.Grid = a["grid"];
    const QString country = a["country"].toLower();
    if (country == u"usa") {
        rec.State = StateAbbreviation(a["state"]);
        rec.County = a["county"];
        // Puts the state in front, as in "CT,Hartford". A county that already holds a comma, or
        // one without a recognized state, stays as it came.
        if (!rec.County.isEmpty() && !rec.County.contains(u',') && !rec.State.isEmpty())
            rec.County = rec.State + u',' + rec.County;
        rec.City = ExtractCity(a["addr2"]);
        DeduceAmericanZones(rec);
    } else if (country == u"canada") {
        rec.City = ExtractCity(a["addr2"]);
        // Must come before the zones, which are chosen by this province.
        rec.Province = ExtractProvince(a["addr2"]);
        DeduceCanadianZones(rec);
    } else {
        rec.City = ExtractCity(a["addr2"]);
    }
    rec.Callsign = callsign.toUpper();
    rec.QTH = rec.City;
    rec.FirstName = ExtractFirstName(a["name"]);
    rec.QSLManager = a["qsl mgr"];
    rec.BirthDate = a["birthdate"];
    rec.Country = a["country"];
    const QString crlf = QStringLiteral("\r\n");
    // Always four lines: a missing tag leaves its line blank, so the others keep their places.
    rec.Address = a["name"] + crlf + a["addr1"] + crlf + a["addr2"] + crlf + a["country"];
    return rec;
}

// Takes the full name in any case; a name not in the table gives an empty string, and
// DeduceAmericanZones then sets nothing.
QString StateAbbreviation(const QString& name) {
    static const QHash<QString, QString> codes = {
        {"hawaii", "HI"},       {"alaska", "AK"},         {"washington", "WA"},   {"oregon", "OR"},
        {"california", "CA"},   {"nevada", "NV"},         {"arizona", "AZ"},      {"utah", "UT"},
        {"wyoming", "WY"},      {"colorado", "CO"},       {"idaho", "ID"},        {"montana", "MT"},
        {"north dakota", "ND"}, {"south dakota", "SD"},   {"nebraska", "NE"},     {"new mexico", "NM"},
        {"texas", "TX"},        {"oklahoma", "OK"},       {"kansas", "KS"},       {"missouri", "MO"},
        {"arkansas", "AR"},     {"iowa", "IA"},           {"indiana", "IN"},      {"michigan", "MI"},
        {"wisconsin", "WI"},    {"minnesota", "MN"},      {"illinois", "IL"},     {"ohio", "OH"},
        {"mississippi", "MS"},  {"kentucky", "KY"},       {"tennessee", "TN"},    {"west virginia", "WV"},
        {"virginia", "VA"},     {"north carolina", "NC"}, {"south carolina", "SC"}, {"georgia", "GA"},
        {"louisiana", "LA"},    {"alabama", "AL"},        {"florida", "FL"},      {"maryland", "MD"},
        {"pennsylvania", "PA"}, {"delaware", "DE"},       {"new york", "NY"},     {"new jersey", "NJ"},
        {"vermont", "VT"},      {"new hampshire", "NH"},  {"maine", "ME"},        {"rhode island", "RI"},
        {"massachusetts", "MA"}, {"connecticut", "CT"}};
    return codes.value(name.toLower());
}

// Changes the first occurrence only and matches case exactly, so a word already lowered is passed
// over and a repeated call reaches the next one.
void LowerCapitalization(QString& text, const QString& word) {
    const qsizetype at = text.indexOf(word, 0, Qt::CaseSensitive);
    if (at >= 0) text.replace(at, word.size(), word.toLower());
}

void UpperCapitalization(QString& text, const QString& word) {
    const qsizetype at = text.indexOf(word, 0, Qt::CaseSensitive);
    if (at >= 0) text.replace(at, word.size(), word.toUpper());
}

// Raises the first letter of each word written wholly in lower case: "st. louis" becomes "St.
// Louis". A word with any capital in it keeps its spelling. Two word lists then adjust small words
// and compass points.
QString CapitalizeFirstLetter(const QString& input) {
    QString text = input;
    qsizetype firstPos = -1;  // the word's first letter, when lower case
    bool seenLetter = false, allLower = true;
    const auto endWord = [&] {
        if (firstPos >= 0 && allLower) {
            const QChar c = text.at(firstPos);
            text[firstPos] = c.unicode() >= 224 ? QChar(c.unicode() - 32) : c.toUpper();
        }
        firstPos = -1;
        seenLetter = false;
        allLower = true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isSeparator(c)) {
            endWord();
            continue;
        }
        if (isUpper(c)) {
            allLower = false;
            seenLetter = true;
        } else if (isLower(c)) {
            // Stays -1 for a word that starts with a capital, so endWord leaves that word alone.
            if (!seenLetter) firstPos = i;
            seenLetter = true;
        }
    }
    // The last word has no separator after it to end it.
    endWord();
    static const std::array<const char*, 37> lower = {
        " Aan ",  " Am ",    " And ",   " Bij ",   " By ",  " Op ",    " De ",   " de La ", " Del ",   " Do Los ",
        " Y ",    " In ",    " And ",   " Of ",    " On ",  " By ",    " Upon ", " Under ", " Miles ", " Mi. ",
        " Meters ", " Km ",  " Km. ",   " Under ", " With ", "-By-",   "-By-The-", "-In-",  "-Le-",    "-On-",
        "-Upon-", "-Under-", "-With-",  "-Y-",     "The ",  "Nr ",     "Near "};
    // The order of the list counts: " De " is lowered first, which turns "Rio De La Plata" into
    // "Rio de La Plata", and only then does " de La " match and lower the rest. " And ", " By "
    // and " Under " are listed twice, so up to two of each are lowered.
    for (const char* w : lower) LowerCapitalization(text, QString::fromLatin1(w));
    static const std::array<const char*, 16> upper = {"Ne ",  "Nw ",  "Se ",  "Sw ",  "Nne ", "Nnw ", "Sse ", "Ssw ",
                                                      "Ene ", "Wnw ", "Ese ", "Wsw ", "Hi ",  "Ak ",  "Vi ",  "Pr "};
    // The blank is part of each entry, so "Ne Portland" becomes "NE Portland" but a text ending in
    // "Ne" is not changed.
    for (const char* w : upper) UpperCapitalization(text, QString::fromLatin1(w));
    return text;
}

// Everything before the first comma, or the whole line without one. Lowered first because
// CapitalizeFirstLetter leaves words with capitals alone: "HARTFORD, CT" gives "Hartford".
QString ExtractCity(const QString& line) {
    const QString lower = line.toLower();
    const qsizetype comma = lower.indexOf(u',');
    return CapitalizeFirstLetter(comma < 0 ? lower : lower.left(comma));
}

// The first word after the first comma, in upper case: "Toronto, on A1B 2C3" gives "ON". A blank
// must follow the code; "Toronto, ON" gives an empty string, and no zones are set.
QString ExtractProvince(const QString& line) {
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0) return QString();
    const QString rest = line.mid(comma + 1).trimmed();
    const qsizetype blank = rest.indexOf(u' ');
    return blank < 0 ? QString() : rest.left(blank).toUpper();
}

// The part before the first dot or blank: "JOHN A. DOE" is cut at 4 and gives "John". A name of
// one word, with neither, gives an empty string.
QString ExtractFirstName(const QString& name) {
    const qsizetype dot = name.indexOf(u'.');
    const qsizetype blank = name.indexOf(u' ');
    qsizetype cut = -1;
    // The minimum is taken only when both were found; otherwise the -1 of the missing one would
    // win.
    if (dot >= 0 && blank >= 0) cut = std::min(dot, blank);
    else cut = dot >= 0 ? dot : blank;
    if (cut < 0) return QString();
    return CapitalizeFirstLetter(name.left(cut).toLower());
}

namespace {
// A value of -1 stands for one the rules below leave undecided. The time zone is in hours behind
// UTC, positive to the west, and a float because NF needs 3.5.
void setZones(CallbookRecord& r, int cq, int itu, float tz) {
    r.CQZone = int16_t(cq);
    r.ITUZone = int16_t(itu);
    r.TimeZone = tz;
}
}  // namespace

// Needs State as a two-letter code and Grid already set. A state that spans two ITU zones is split
// by l, in positive degrees west: MT gets 6 at 112 and 7 at 108, and -1 without a valid grid. An
// unlisted state leaves the zones as they were.
void DeduceAmericanZones(CallbookRecord& r) {
    int l = -1, b = -1;
    const bool grid = gridDegrees(r.Grid, l, b);
    const auto set = [&r](int cq, int itu, float tz) { setZones(r, cq, itu, tz); };
    const auto in = [&r](std::initializer_list<const char*> codes) {
        for (const char* c : codes)
            if (r.State == QLatin1String(c)) return true;
        return false;
    };
    if (r.State.isEmpty()) return;
    if (in({"AK"})) set(1, grid ? (l > 141 ? 1 : 2) : -1, 9);
    else if (in({"HI"})) set(31, 61, 10);
    else if (in({"CA", "NV", "OR", "WA"})) set(3, 6, 8);
    else if (in({"ID"})) set(3, 6, 7);
    else if (in({"AZ", "UT"})) set(3, grid ? (l <= 110 ? 7 : 6) : -1, 7);
    else if (in({"MT"})) set(4, grid ? (l <= 110 ? 7 : 6) : -1, 7);
    else if (in({"CO", "NM", "WY"})) set(4, 7, 7);
    else if (in({"IA", "KS", "MN", "ND", "NE", "OK", "SD", "TX"})) set(4, 7, 6);
    else if (in({"AR", "IL", "LA", "MO", "MS", "WI"})) set(4, grid ? (l <= 90 ? 8 : 7) : -1, 6);
    else if (in({"AL", "KY", "TN"})) set(4, 8, 6);
    else if (in({"IN", "MI"})) set(4, 8, 5);
    else if (in({"CT", "DE", "FL", "GA", "MA", "MD", "ME", "NC", "NH", "NJ", "NY", "OH", "PA", "RI", "SC", "VA",
                 "VT", "WV"}))
        set(5, 8, 5);
}

// Compares upper-case codes, as ExtractProvince returns them; an unlisted one changes nothing. QC
// uses both directions: latitude 45 and longitude 73 give CQ 5 and ITU 4, and without a grid CQ 5
// and ITU -1.
void DeduceCanadianZones(CallbookRecord& r) {
    int l = -1, b = -1;
    const bool grid = gridDegrees(r.Grid, l, b);
    const auto set = [&r](int cq, int itu, float tz) { setZones(r, cq, itu, tz); };
    const QString& p = r.Province;
    // Shared by NT and NU: below 90 degrees west gives 4, 90 to 110 gives 3, and anything further
    // west 2.
    const int northItu = grid ? (l < 90 ? 4 : (l <= 110 ? 3 : 2)) : -1;
    if (p == u"AB") set(4, 2, 7);
    else if (p == u"BC") set(3, 2, 8);
    else if (p == u"LB") set(2, 9, 4);
    else if (p == u"MB" || p == u"SK") set(4, 3, 6);
    else if (p == u"NB" || p == u"NS" || p == u"PE") set(5, 9, 4);
    else if (p == u"NF") set(5, 9, 3.5f);
    else if (p == u"NT") set(grid ? (l < 102 ? 2 : 1) : 1, northItu, -1);
    else if (p == u"NU") set(grid ? (l < 102 ? 2 : 1) : 2, northItu, -1);
    else if (p == u"ON") set(4, grid ? (l <= 90 ? 4 : 3) : -1, 5);
    else if (p == u"QC") set(grid ? (b <= 50 ? 5 : 2) : 5, grid ? (l <= 70 ? 9 : 4) : -1, 5);
    else if (p == u"YT") set(-1, 2, -1);
}

}  // namespace CallbookAccess
