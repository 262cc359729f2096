#pragma once
// The bus's wire format: one frame is
//
//   u32 body length (big endian, at most kMaxFrameBytes)
//   body: u8 type, u32 serial (big endian), then the type's fields, each a
//         u32 byte length (big endian) and that many bytes of UTF-8.
//
// Every type has a fixed number of fields. A request carries a serial above
// 0 and its answer echoes it; a change pushed to an advise link carries 0.
// Anything else (unknown type, wrong field count, a field running past the
// body, bytes left over, invalid UTF-8) is malformed, and the connection that
// sent it is closed.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace Platform::Bus {

enum class FrameType : uint8_t {
    Hello = 1,     // topic
    Execute = 2,   // command string -> Ack / Nack
    Ack = 3,       // (none)
    Nack = 4,      // reason
    Request = 5,   // item -> Data / Nack
    Data = 6,      // item, value
    Advise = 7,    // item -> Ack / Nack, then Data (serial 0) on every change
    Unadvise = 8,  // item -> Ack / Nack
    Poke = 9,      // item, value -> Ack / Nack
};

constexpr int kMaxFrameBytes = 256 * 1024;
constexpr int kLengthBytes = 4;

struct Frame {
    FrameType type = FrameType::Ack;
    uint32_t serial = 0;
    QStringList fields;
};

// The number of fields of a type, -1 for a byte that names no type.
int FieldCount(uint8_t type);
QString TypeName(FrameType type);

// The frame with its length prefix; an empty array when the fields do not
// fit the type or the frame would exceed kMaxFrameBytes.
QByteArray EncodeFrame(const Frame& frame);

enum class DecodeResult { Ok, NeedMore, Malformed, TooLarge };
// Takes the first complete frame off the front of buffer into out. NeedMore
// leaves buffer untouched; Malformed and TooLarge leave it undefined (the
// connection is to be closed).
DecodeResult DecodeFrame(QByteArray& buffer, Frame& out);

}  // namespace Platform::Bus
