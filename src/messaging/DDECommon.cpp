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

QString FormatIndex(int index) { return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0')); }

QString BuildCommand(int index, const QString& word, const QString& argument) {
    return FormatIndex(index) + word + argument;
}

void ReportPeerError(int32_t number, const QString& location, const QString& detail) {
    const Platform::PeerInputScope peer;
    Common::ReportError(number, location, QString(), detail.isEmpty() ? detail : Platform::Bus::Printable(detail));
}

void ParseRecord(const QString& text) {
    State& s = GetState();
    s.TokenCount = 0;
    const ParsedRecord parsed = ParseTaggedRecord(text);
    for (const TaggedField& f : parsed.fields) s.Tokens[size_t(s.TokenCount++)] = f;
    switch (parsed.failure) {
    case ParseFailure::None: break;
    case ParseFailure::TooManyFields:
        ReportPeerError(Common::kSubscriptOutOfRange, QStringLiteral("DDECommon.ParseRecord"));
        break;
    case ParseFailure::BeyondPositions:
        ReportPeerError(Common::kOverflow, QStringLiteral("DDECommon.ParseRecord"));
        break;
    case ParseFailure::NegativeLength:
    case ParseFailure::LengthPastEnd:
        ReportPeerError(Common::kInvalidProcedureCall, QStringLiteral("DDECommon.ParseRecord"));
        break;
    }
}

TaggedField GetToken(int position) {
    const State& s = GetState();
    if (position < 1) {
        Common::ReportError(Common::kSubscriptOutOfRange, QStringLiteral("DDECommon.GetToken"));
        return {};
    }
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
