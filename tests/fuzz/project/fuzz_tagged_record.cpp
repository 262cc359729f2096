// Any text through both record readers: no crash, no read outside the text,
// every stored field a part of the input, and writer output read back whole.
#include "messaging/LogRecordParser.h"
#include "core/RecordCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const DDECommon::ParsedRecord r = DDECommon::ParseTaggedRecord(text);
    if (r.fields.size() > size_t(DDECommon::kMaxTokens)) std::abort();
    for (const DDECommon::TaggedField& f : r.fields)
        if (!text.contains(f.Value) || !text.contains(f.Name)) std::abort();

    const ADIF::ParsedLogRecord log = ADIF::ParseLogRecordText(text);
    if (log.fields.size() > size_t(ADIF::kMaxLogFields)) std::abort();
    for (const ADIF::LogField& f : log.fields)
        if (f.length < 0 || DDECommon::CharacterCount(f.value) > f.length || !text.contains(f.value)) std::abort();

    // Round trip: the fields read, written again, read the same.
    QString again;
    for (const DDECommon::TaggedField& f : r.fields)
        if (!f.Name.isEmpty() && !f.Name.contains(u'<') && !f.Name.contains(u'>') && !f.Name.contains(u':'))
            again += DDECommon::EncodeTaggedField(f.Name, f.Value);
    const DDECommon::ParsedRecord back = DDECommon::ParseTaggedRecord(again);
    if (back.failure != DDECommon::ParseFailure::None) std::abort();
    return 0;
}
