/*
 * Decodes the bytes a rotator controller would receive and records in one SimulatedRotor what they
 * would make it do. Simulate picks the parser by model number: hygain for 1, binary for 6 to 8 and
 * lineFamily for the rest. Each parser walks its input once, in order, and puts what it cannot
 * read into unknown. Every call starts from a new record and the parsers keep no state between
 * calls, so commands that depend on each other must arrive in the same byte array.
 */
#include "RotorSimulators.h"

namespace {

// A negative count accepts any length, but empty input is refused in either case, so a command
// letter without its number does not pass as a heading of 0.
bool digits(const QByteArray& s, int count) {
    if (count >= 0 && s.size() != count) return false;
    if (s.isEmpty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

void move(SimulatedRotor& r, int az) {
    r.azimuth = az;
    ++r.moves;
}

// CR-ended text commands.
void lineFamily(int model, const QByteArray& in, SimulatedRotor& r) {
    QList<QByteArray> lines = in.split('\r');
    // Splitting "S\r" gives "S" and an empty tail, which is dropped. A tail that is not empty had
    // no CR, so it is reported instead of being run as a command.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    else if (!lines.isEmpty()) r.unknown << QStringLiteral("unterminated ") + QString::fromLatin1(lines.takeLast());
    bool m2Stopped = false;  // M2 RC2800P-A: a bare number after "S" is a heading
    bool heathB = false;     // Heath: a three-digit line after "B" is a heading
    for (const QByteArray& line : lines) {
        const QString text = QString::fromLatin1(line);
        switch (model) {
            case 2:
                // The flag lasts until a heading uses it up, so "S", "S5", "120" counts one stop,
                // sets speed 1 and then moves to 120, while "120" alone is unknown.
                if (line == "S") ++r.stops, m2Stopped = true;
                else if (line == "N") r.setups << text;
                else if (line == "S1" || line == "S5" || line == "S9") r.speed = line == "S1" ? 0 : line == "S5" ? 1 : 2;
                else if (m2Stopped && digits(line, -1) && line.toInt() < 360) move(r, line.toInt()), m2Stopped = false;
                else r.unknown << text;
                break;
            case 3:
                if (line == "S") ++r.stops;
                else if (line.startsWith('M') && digits(line.mid(1), 3)) move(r, line.mid(1).toInt());
                else if (line == "X1" || line == "X3" || line == "X4") r.speed = line == "X1" ? 0 : line == "X3" ? 1 : 2;
                else r.unknown << text;
                break;
            case 5:
                if (line == "B") heathB = true;
                else if (heathB && digits(line, 3)) move(r, line.toInt()), heathB = false;
                else if (line == " ") ++r.stops;
                else r.unknown << text;
                break;
            case 9:
                if (line.startsWith('A') && digits(line.mid(1), -1)) move(r, line.mid(1).toInt());
                else if (line == "S") ++r.stops;
                else if (line == "S1" || line == "S5" || line == "S9") r.speed = line == "S1" ? 0 : line == "S5" ? 1 : 2;
                else r.unknown << text;
                break;
            case 11: {
                // The literal is in two pieces because "\x02A" would be read as the single hex
                // escape 0x2A.
                if (!line.startsWith("\x02" "A")) {
                    r.unknown << text;
                    break;
                }
                const QByteArray body = line.mid(2);
                // Must be tested before the general G form, which would take it as a move to 977.
                if (body == "G977") ++r.stops;
                else if (body.startsWith('G') && digits(body.mid(1), 3)) move(r, body.mid(1).toInt());
                else if (body == "WENA_PWM=1") r.setups << QString::fromLatin1(body);
                else r.unknown << text;
                break;
            }
            case 12:
                // The length and the fixed tail are both checked: "AZ045 EL000" is 2 + 3 + 6 = 11
                // characters and moves to 45.
                if (line.size() == 11 && line.startsWith("AZ") && digits(line.mid(2, 3), 3) && line.mid(5) == " EL000")
                    move(r, line.mid(2, 3).toInt());
                else r.unknown << text;
                break;
            default: r.unknown << text;
        }
    }
}

void hygain(const QByteArray& in, SimulatedRotor& r) {
    QByteArray command;
    for (char c : in) {
        // Letters count as options only between commands; once a command has begun, each byte
        // belongs to it up to its ";".
        if (command.isEmpty() && QByteArray("EeOoSs").contains(c)) {
            r.options += QLatin1Char(c);
            continue;
        }
        command.append(c);
        if (c != ';') continue;
        // A preset such as "AP1045;" sets the azimuth to 45 without counting a move. "AM1;" counts
        // the move and uses up the preset, so a second one, or one after a lone ";", is unknown.
        if (command == ";") ++r.stops, r.armed = false;
        else if (command.startsWith("AP1") && digits(command.mid(3, command.size() - 4), 3))
            r.azimuth = command.mid(3, 3).toInt(), r.armed = true;
        else if (command == "AM1;" && r.armed) ++r.moves, r.armed = false;
        else r.unknown << QString::fromLatin1(command);
        command.clear();
    }
    if (!command.isEmpty()) r.unknown << QStringLiteral("unterminated ") + QString::fromLatin1(command);
}

void binary(int model, const QByteArray& in, SimulatedRotor& r) {
    qsizetype i = 0;
    // Goes through uchar because char may be signed, and 195, 238 or 255 would then compare as
    // negative numbers.
    const auto byte = [&](qsizetype k) { return int(uchar(in[k])); };
    while (i < in.size()) {
        if (model == 6 && in[i] == 'P' && i + 1 < in.size()) {
            const int b = byte(i + 1);
            // Zero is the stop code, so headings use 1 to 255: 64 gives 90 and 255 gives 360.
            if (b == 0) ++r.stops;
            else move(r, int(b * 360.0 / 255.0 + 0.5));  // the controller's scale, to the nearest degree
            i += 2;
        } else if (model == 7 && byte(i) == 195) {
            ++r.stops;
            i += 1;
        } else if (model == 7 && byte(i) == 255 && i + 3 < in.size() && byte(i + 3) == 238) {
            const int v = byte(i + 1) * 256 + byte(i + 2);  // the controller counts from south
            // Bytes 1 and 14 make 270, and (270 + 180) % 360 is 90.
            move(r, (v + 180) % 360);
            i += 4;
        } else if (model == 8 && in[i] == 'W' && i + 12 < in.size() && in[i + 12] == ' ') {
            // Byte 11 tells a stop from a move. For a move, "4500" gives 450 - 360 = 90, and the
            // integer division drops the tenths.
            const QByteArray frame = in.mid(i, 13);
            if (byte(i + 11) == 0x0F && frame.mid(1, 10) == QByteArray(10, ' ')) ++r.stops;
            else if (byte(i + 11) == 0x2F && digits(frame.mid(1, 4), 4) && byte(i + 5) == 1 &&
                     frame.mid(6, 5) == QByteArray(5, ' '))
                move(r, frame.mid(1, 4).toInt() / 10 - 360);  // tenths of a degree above -360
            else r.unknown << QString::fromLatin1(frame.toHex());
            i += 13;
        } else {
            // Without a recognised start or a complete frame there is no length to skip by, so the
            // rest is recorded as hex and the loop ends.
            r.unknown << QString::fromLatin1(in.mid(i).toHex());
            break;
        }
    }
}

}  // namespace

SimulatedRotor Simulate(int model, const QByteArray& received) {
    SimulatedRotor r;
    if (model == 1) hygain(received, r);
    else if (model == 6 || model == 7 || model == 8) binary(model, received, r);
    else lineFamily(model, received, r);
    return r;
}
