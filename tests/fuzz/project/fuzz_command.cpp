// Any bytes as a command string and as bus frames: no crash, and the
// argument of a matched word is always the tail of the command.
#include "messaging/CommandParser.h"
#include "core/RecordCodec.h"
#include "platform/BusFrame.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString command = QString::fromUtf8(bytes);
    const DDEServerCommands::ParsedCommand p = DDEServerCommands::ParseCommand(command);
    if (p.matched) {
        if (!p.indexOk || !command.endsWith(p.argument)) std::abort();
        DDECommon::ParseTaggedRecord(p.argument);
        DDEServerCommands::RoundHalfEven(DDEServerCommands::LeadingNumber(p.argument));
    }
    QByteArray stream = bytes;
    Platform::Bus::Frame frame;
    for (int i = 0; i < 64; ++i) {
        if (Platform::Bus::DecodeFrame(stream, frame) != Platform::Bus::DecodeResult::Ok) break;
        if (Platform::Bus::FieldCount(uint8_t(frame.type)) != frame.fields.size()) std::abort();
    }
    return 0;
}
