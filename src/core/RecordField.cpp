/*
 * Encodes a field through EncodeTaggedField and reports an overflow when the value is too long to
 * send.
 */
#include "core/RecordCodec.h"

#include "core/Common.h"

namespace DDECommon {

QString EncodeField(const QString& name, const QString& value) {
    bool tooLong = false;
    const QString field = EncodeTaggedField(name, value, &tooLong);
    if (tooLong) Common::ReportError(Common::kOverflow, QStringLiteral("DDECommon.EncodeField"));
    return field;
}

}  // namespace DDECommon
