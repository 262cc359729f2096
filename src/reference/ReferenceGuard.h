#pragma once
// The exception under way as the regeneration's error lines name it: its
// number (database errors carry their own) and its text. Reporting and
// guarding are Common's (Common::ReportCurrentException, Common::Guard).
#include "core/Common.h"
#include "platform/Recordset.h"

namespace Reference {

// The number of the exception under way (5 when it has none).
inline int32_t CurrentErrorNumber() {
    try {
        throw;
    } catch (const Platform::DbError& e) {
        return e.number;
    } catch (const Common::Error& e) {
        return e.number;
    } catch (...) {
        return Common::kInvalidProcedureCall;
    }
}

inline QString CurrentErrorText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace Reference
