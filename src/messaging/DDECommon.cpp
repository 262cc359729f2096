/*
 * Builds command texts for the suite's programs, reads the tagged records they send, and logs what
 * had to be refused. ParseRecord fills one table shared by the whole program, and GetToken reads
 * from it, so a caller takes its values before anything else parses another record. A failed parse
 * is logged through LogRefusal, which counts repeats by location and kind. Two window routines for
 * the command server close the file.
 */
#include "messaging/DDECommon.h"

#include "core/Common.h"
#include "platform/Bus.h"
#include "platform/RepeatLimiter.h"

#include <QApplication>
#include <QWidget>

namespace DDECommon {

State& GetState() {
    static State s;
    return s;
}

void ResetForTests() { GetState() = State{}; }

// Pads but never cuts: 3 gives "003" and 12 gives "012", while 1000 would come out four characters
// long and break the three-character prefix.
QString FormatIndex(int index) { return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0')); }

QString BuildCommand(int index, const QString& word, const QString& argument) {
    return FormatIndex(index) + word + argument;
}

void LogRefusal(const QString& location, const QString& kind, const QString& input, const QString& why) {
    const QString line = location + QStringLiteral(": refused ") + Platform::Bus::Printable(input) +
                         QStringLiteral(": ") + Platform::Bus::Printable(why.isEmpty() ? kind : why);
    Platform::PeerInputLimiter().Log(location + QStringLiteral(": refused, ") + kind, line, Common::ErrorLog);
}

namespace {
// These fixed texts serve as the refusal's kind, the part repeats are counted by, so they must
// hold nothing from the record itself.
QString recordRefusal(ParseFailure failure) {
    switch (failure) {
    case ParseFailure::None: break;
    case ParseFailure::TooManyFields: return QStringLiteral("it has more than 100 fields; the first 100 are read");
    case ParseFailure::BeyondPositions: return QStringLiteral("a tag or value lies beyond character 32767");
    case ParseFailure::NegativeLength: return QStringLiteral("a field's length is negative");
    case ParseFailure::LengthPastEnd: return QStringLiteral("a field's length runs past the record's end");
    case ParseFailure::CutInTag: return QStringLiteral("the record ends inside a tag");
    }
    return {};
}
}  // namespace

bool ParseRecord(const QString& text) {
    State& s = GetState();
    // Only the count is reset; entries beyond it still hold an older record, so a reader must stay
    // below TokenCount.
    s.TokenCount = 0;
    const ParsedRecord parsed = ParseTaggedRecord(text);
    for (const TaggedField& f : parsed.fields) s.Tokens[size_t(s.TokenCount++)] = f;
    s.WholeCount = parsed.wholeFields;
    if (parsed.failure == ParseFailure::None) return true;
    LogRefusal(QStringLiteral("DDECommon.ParseRecord"), recordRefusal(parsed.failure), text);
    return false;
}

TaggedField GetToken(int position) {
    const State& s = GetState();
    if (position < 1) {
        Common::ReportError(Common::kSubscriptOutOfRange, QStringLiteral("DDECommon.GetToken"));
        return {};
    }
    // With two fields read, position 2 gives Tokens[1] and position 3 an empty field, without an
    // error; only a position below 1 is reported.
    if (position > s.TokenCount) return {};
    return s.Tokens[size_t(position - 1)];
}

QString ServerNickName(int index) {
    static const char* const kNames[kProgramCount] = {"GV", "CRV", "TS", "TVL", "BR", "WD", "FD"};
    if (index < 0 || index >= kProgramCount) return {};
    return QString::fromLatin1(kNames[index]);
}

void Activate(QWidget* window) {
    Common::GuardVoid(QStringLiteral("DDECommon.Activate"), [window] {
        // Raised inside the guard, so a missing window ends as a reported error and the caller
        // carries on.
        if (!window) Common::Raise(Common::kObjectVariableNotSet);
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        window->raise();
        window->activateWindow();
    });
}

void Iconify() {
    Common::GuardVoid(QStringLiteral("DDECommon.Iconify"), [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows) {
            if (!w) continue;
            // A hidden window only takes the state; it stays hidden.
            w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        }
    });
}

}  // namespace DDECommon
