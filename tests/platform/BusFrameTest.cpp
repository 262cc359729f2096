/*
 * Checks the bus wire format from both sides: encoded frames must decode to what went in, and
 * hand-laid bytes must be turned down with the right result. The bad bytes are built without the
 * encoder, which returns nothing for a wrong field count. Decoding works on the caller's buffer,
 * so the tests also watch what is left there after a success and after a short read.
 */
#include "platform/BusFrame.h"

#include <gtest/gtest.h>

using namespace Platform::Bus;

namespace {

QByteArray u32(uint32_t v) {
    QByteArray b;
    // Most significant byte first: 1000 (0x3e8) becomes 00 00 03 e8.
    for (int s = 24; s >= 0; s -= 8) b.append(char((v >> s) & 0xff));
    return b;
}

// A frame built by hand: length prefix, type, serial, raw field bytes.
QByteArray raw(uint8_t type, uint32_t serial, const QList<QByteArray>& fields, int lengthAdjust = 0) {
    QByteArray body;
    body.append(char(type));
    body.append(u32(serial));
    // Each field carries its own length, so an Ack with the field "x" has a body of 1 + 4 + 4 + 1
    // = 10 bytes.
    for (const QByteArray& f : fields) body.append(u32(uint32_t(f.size()))).append(f);
    return u32(uint32_t(body.size() + lengthAdjust)) + body;
}

}  // namespace

TEST(BusFrame, RoundTripEveryType) {
    const Frame frames[] = {
        {FrameType::Hello, 1, {"DDEServer"}},
        {FrameType::Execute, 2, {QString::fromUtf8("003lookupÄB<x:1>y")}},
        {FrameType::Ack, 3, {}},
        {FrameType::Nack, 4, {"refused"}},
        {FrameType::Request, 5, {"DXCCID"}},
        {FrameType::Data, 0, {"DXCCID", ""}},
        {FrameType::Advise, 7, {"Name(3)"}},
        {FrameType::Unadvise, 8, {"K"}},
        {FrameType::Poke, 9, {"AZIMUTH", "GA:123"}},
    };
    QByteArray stream;
    for (const Frame& f : frames) stream += EncodeFrame(f);
    for (const Frame& want : frames) {
        Frame got;
        // Each success must take exactly one frame off the front, or the next pass would start at
        // the wrong byte.
        ASSERT_EQ(DecodeFrame(stream, got), DecodeResult::Ok) << TypeName(want.type).toStdString();
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.serial, want.serial);
        EXPECT_EQ(got.fields, want.fields);
    }
    EXPECT_TRUE(stream.isEmpty());
}

TEST(BusFrame, EncodeRefusesWrongFieldCountAndOversize) {
    EXPECT_TRUE(EncodeFrame({FrameType::Ack, 1, {"extra"}}).isEmpty());
    EXPECT_TRUE(EncodeFrame({FrameType::Poke, 1, {"only item"}}).isEmpty());
    // The text alone fills the limit, so the type, serial and field length push the frame past it.
    EXPECT_TRUE(EncodeFrame({FrameType::Execute, 1, {QString(kMaxFrameBytes, u'x')}}).isEmpty());
}

TEST(BusFrame, PartialFrameNeedsMoreAndStaysIntact) {
    const QByteArray whole = EncodeFrame({FrameType::Execute, 1, {"003test"}});
    // Nothing, part of the length prefix, the prefix alone, a cut inside the serial, and one byte
    // short of the end.
    for (int cut : {0, 3, 4, 8, int(whole.size()) - 1}) {
        QByteArray part = whole.left(cut);
        Frame f;
        EXPECT_EQ(DecodeFrame(part, f), DecodeResult::NeedMore) << cut;
        EXPECT_EQ(part, whole.left(cut));
    }
}

TEST(BusFrame, BadFramesAreRejected) {
    struct Case {
        const char* what;
        QByteArray bytes;
        DecodeResult want;
    };
    // The length prefix leaves itself out: 13 is type 1, serial 4, field length 4 and "abcd" 4, so
    // only the inner 1000 is wrong there. Likewise 7 leaves two bytes where a four-byte field
    // length belongs.
    const Case cases[] = {
        {"length over the limit", u32(kMaxFrameBytes + 1), DecodeResult::TooLarge},
        {"huge length", u32(0xffffffffu), DecodeResult::TooLarge},
        {"body shorter than type and serial", u32(2) + "ab", DecodeResult::Malformed},
        {"unknown type", raw(42, 1, {}), DecodeResult::Malformed},
        {"type zero", raw(0, 1, {}), DecodeResult::Malformed},
        {"missing field", raw(uint8_t(FrameType::Poke), 1, {"item"}), DecodeResult::Malformed},
        {"extra field", raw(uint8_t(FrameType::Ack), 1, {"x"}), DecodeResult::Malformed},
        {"field length past the body",
         u32(13) + QByteArray(1, char(FrameType::Execute)) + u32(1) + u32(1000) + "abcd", DecodeResult::Malformed},
        {"field length header cut",
         u32(7) + QByteArray(1, char(FrameType::Execute)) + u32(1) + "ab", DecodeResult::Malformed},
        {"invalid UTF-8", raw(uint8_t(FrameType::Execute), 1, {QByteArray("\xff\xfe", 2)}), DecodeResult::Malformed},
    };
    for (const Case& c : cases) {
        // DecodeFrame may change its buffer and the cases are const, so it gets a copy.
        QByteArray b = c.bytes;
        Frame f;
        EXPECT_EQ(DecodeFrame(b, f), c.want) << c.what;
    }
}
