/*
 * Turns a Frame into bytes and back. On the wire a frame is a body length, then the body: a type
 * byte, a serial, and each field as a length followed by UTF-8 text. FieldCount fixes the number
 * of fields per type for both directions, so EncodeFrame and DecodeFrame agree on the layout.
 * DecodeFrame works on a buffer that grows as bytes arrive, and takes one frame off its front per
 * successful call.
 */
#include "platform/BusFrame.h"

#include <QStringDecoder>

namespace Platform::Bus {
namespace {

// Highest byte first, whatever the machine's own order: 258 is written as 00 00 01 02.
void putU32(QByteArray& out, uint32_t v) {
    out.append(char((v >> 24) & 0xff));
    out.append(char((v >> 16) & 0xff));
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}

uint32_t getU32(const char* p) {
    // Plain char may be signed; a byte of 0xff would then widen to 0xffffffff and spoil the other
    // bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

bool decodeUtf8(const char* p, qsizetype n, QString& out) {
    // Stateless makes a character cut off at the end of the field an error instead of keeping it
    // for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder.decode(QByteArrayView(p, n));
    return !decoder.hasError();
}

}  // namespace

// Takes the raw byte so that unchecked input can be asked about; -1 marks an unknown type.
int FieldCount(uint8_t type) {
    switch (static_cast<FrameType>(type)) {
    case FrameType::Ack: return 0;
    case FrameType::Hello:
    case FrameType::Execute:
    case FrameType::Nack:
    case FrameType::Request:
    case FrameType::Advise:
    case FrameType::Unadvise: return 1;
    case FrameType::Data:
    case FrameType::Poke: return 2;
    }
    return -1;
}

QString TypeName(FrameType type) {
    switch (type) {
    case FrameType::Hello: return QStringLiteral("HELLO");
    case FrameType::Execute: return QStringLiteral("EXECUTE");
    case FrameType::Ack: return QStringLiteral("ACK");
    case FrameType::Nack: return QStringLiteral("NACK");
    case FrameType::Request: return QStringLiteral("REQUEST");
    case FrameType::Data: return QStringLiteral("DATA");
    case FrameType::Advise: return QStringLiteral("ADVISE");
    case FrameType::Unadvise: return QStringLiteral("UNADVISE");
    case FrameType::Poke: return QStringLiteral("POKE");
    }
    return QStringLiteral("?");
}

// Returns an empty array when the field count does not fit the type or the body grows too large. A
// HELLO with "Main" has a body of 1 + 4 + 4 + 4 = 13 bytes, 17 with the length in front.
QByteArray EncodeFrame(const Frame& frame) {
    if (FieldCount(uint8_t(frame.type)) != frame.fields.size()) return {};
    QByteArray body;
    body.append(char(frame.type));
    putU32(body, frame.serial);
    for (const QString& f : frame.fields) {
        const QByteArray bytes = f.toUtf8();
        if (bytes.size() > kMaxFrameBytes) return {};
        putU32(body, uint32_t(bytes.size()));
        body.append(bytes);
        if (body.size() > kMaxFrameBytes) return {};
    }
    QByteArray out;
    out.reserve(kLengthBytes + body.size());
    putU32(out, uint32_t(body.size()));
    out.append(body);
    return out;
}

DecodeResult DecodeFrame(QByteArray& buffer, Frame& out) {
    if (buffer.size() < kLengthBytes) return DecodeResult::NeedMore;
    const uint32_t length = getU32(buffer.constData());
    // Tested before waiting for the body, so an oversized frame is refused from its length alone
    // and never collected.
    if (length > uint32_t(kMaxFrameBytes)) return DecodeResult::TooLarge;
    if (length < 5) return DecodeResult::Malformed;  // type and serial at least
    if (buffer.size() - kLengthBytes < qsizetype(length)) return DecodeResult::NeedMore;

    const char* body = buffer.constData() + kLengthBytes;
    const uint8_t type = uint8_t(body[0]);
    const int count = FieldCount(type);
    if (count < 0) return DecodeResult::Malformed;
    Frame f;
    f.type = static_cast<FrameType>(type);
    f.serial = getU32(body + 1);
    qsizetype pos = 5;
    for (int i = 0; i < count; ++i) {
        if (qsizetype(length) - pos < kLengthBytes) return DecodeResult::Malformed;
        const uint32_t n = getU32(body + pos);
        pos += kLengthBytes;
        // Compared with the bytes left, which the check above keeps from going negative. In a
        // 13-byte body the first field's text starts at 9, so a length of 4 fits and 5 is
        // malformed.
        if (n > uint32_t(qsizetype(length) - pos)) return DecodeResult::Malformed;
        QString text;
        if (!decodeUtf8(body + pos, qsizetype(n), text)) return DecodeResult::Malformed;
        f.fields << text;
        pos += qsizetype(n);
    }
    // Bytes left over after the last field make the whole frame malformed.
    if (pos != qsizetype(length)) return DecodeResult::Malformed;
    // Buffer and out change only now, so every other result leaves both as they were. Bytes of a
    // following frame stay at the front for the next call.
    buffer.remove(0, kLengthBytes + qsizetype(length));
    out = std::move(f);
    return DecodeResult::Ok;
}

}  // namespace Platform::Bus
