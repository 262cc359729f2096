/*
 * Builds the commands each rotator model understands, without sending them or keeping any state.
 * The model number picks a branch, and the result lists the writes in the order they must go out;
 * an empty list means the model has no such command. Move relies on an azimuth of 0..359, which
 * RotorAzimuth provides.
 */
#include "rotator/RotorProtocol.h"

#include "core/Common.h"
#include "platform/Vb.h"

#include <cmath>

namespace RotorProtocol {
namespace {

QByteArray ddd(int az) { return QByteArray::number(az).rightJustified(3, '0'); }
QByteArray d(int az) { return QByteArray::number(az); }
// Appends code by code, so a zero byte is kept and does not end the text.
QByteArray bytes(std::initializer_list<int> codes) {
    QByteArray b;
    for (int c : codes) b.append(char(c));
    return b;
}

// SARtek: the azimuth kept off the end stops, scaled to one byte.
char sartekByte(int az) {
    // Azimuth 0 becomes 2 and gives byte 1; 359 becomes 358 and gives 253. A turn therefore never
    // produces byte 0, which Stop uses.
    const int a = az > 358 ? 358 : az < 2 ? 2 : az;
    return char(int(double(a) * 255.0 / 360.0));
}

}  // namespace

bool IsProgramModel(int model) { return model == kARSWIN || model == kLPRotor; }

QString ModelCaption(int model) {
    static const char* const captions[13] = {"",      "Hygain",   "M2 RC2800P-A", "Yaesu",    "ARSWIN",
                                             "Heath", "SARtek",   "TIC",          "AlfaSpid", "M2 RC2800PX",
                                             "LP-Rotor", "Prosistel", "TrackBox"};
    return model >= 1 && model <= 12 ? QString::fromLatin1(captions[model]) : QString();
}

int RotorAzimuth(int heading, const QString& offsetText) {
    // Read as the box reads it, rounded half to even ("10,6" where ","
    // marks decimals is 11, never 106); an offset that is no number is none.
    const double v = Platform::Vb::ReadTypedNumber(offsetText).value.value_or(0);
    // Reduced before the conversion to int, so a huge number still fits; -370 leaves -10, which
    // becomes 350 below.
    int offset = std::isfinite(v) ? int(std::fmod(std::nearbyint(v), 360.0)) : 0;
    if (offset < 0) offset += 360;
    // Heading 350 with offset 20 gives 10. A negative heading can leave a negative remainder,
    // mended below.
    int az = (heading % 360 + offset) % 360;
    if (az < 0) az += 360;
    return az;
}

Writes Move(int model, int az) {
    switch (model) {
        case kHygain: return {"AP1" + ddd(az) + ";"};
        case kM2RC2800PA: return {"S\r", d(az) + "\r"};
        case kYaesu: return {"S\r", "M" + ddd(az) + "\r"};
        case kHeath: return {"B\r" + ddd(az) + "\r"};
        case kSARtek: return {QByteArray("P") + sartekByte(az)};
        case kTIC: {
            // Azimuth 90 becomes 270, sent as high byte 1 and low byte 14.
            const int v = (az + 180) % 360;
            return {bytes({255, v / 256, v % 256, 238})};
        }
        case kAlfaSpid: {
            const QByteArray digits = QByteArray::number(az + 360);  // 360..719: three digits
            return {"W" + digits + "0" + bytes({1}) + "     / "};
        }
        case kM2RC2800PX: return {"A" + d(az) + "\r"};
        case kProsistel: return {ProsistelFrame(QStringLiteral("G") + QString::fromLatin1(ddd(az)))};
        case kTrackBox: return {"AZ" + ddd(az) + " EL000\r"};
        default: return {};
    }
}

QByteArray DelayedAfterMove(int model) { return model == kHygain ? QByteArray("AM1;") : QByteArray(); }

Writes Stop(int model) {
    switch (model) {
        case kHygain: return {";"};
        case kM2RC2800PA:
        case kYaesu:
        case kM2RC2800PX: return {"S\r"};
        case kHeath: return {" \r"};
        // The length 2 takes in the literal's closing zero.
        case kSARtek: return {QByteArray("P", 2)};  // "P" and the byte 0
        case kTIC: return {bytes({195})};
        case kAlfaSpid: return {"W" + QByteArray(10, ' ') + bytes({15}) + " "};
        case kProsistel: return {ProsistelFrame(QStringLiteral("G977"))};
        default: return {};
    }
}

Writes Speed(int model, int speed) {
    // Guards the table lookups below.
    if (speed < 0 || speed > 2) return {};
    static const char* const m2[3] = {"S1\r", "S5\r", "S9\r"};
    static const char* const yaesu[3] = {"X1\r", "X3\r", "X4\r"};
    switch (model) {
        case kM2RC2800PA: return {"N\r", m2[speed]};
        case kYaesu: return {yaesu[speed]};
        case kM2RC2800PX: return {m2[speed]};
        default: return {};
    }
}

Writes Setup(int model) {
    switch (model) {
        case kM2RC2800PA: return {"N\r"};
        case kProsistel: return {ProsistelFrame(QStringLiteral("WENA_PWM=1"))};
        default: return {};
    }
}

Writes HygainOptions(bool endpoint, bool overshoot, bool unstick) {
    return {endpoint ? "E" : "e", overshoot ? "O" : "o", unstick ? "S" : "s"};
}

// The literal is split because "\x02A" would be read as one hex escape.
QByteArray ProsistelFrame(const QString& text) { return "\x02" "A" + text.toLatin1() + "\r"; }

QString ProgramMove(int az) { return QStringLiteral("GA:") + QString::number(az); }
QString ProgramStop() { return QStringLiteral("AR:0"); }

}  // namespace RotorProtocol
