#pragma once
// Error reporting for the reference module: database errors carry their own
// number into the error log.
#include "core/Common.h"
#include "platform/Recordset.h"

#include <type_traits>

namespace Reference {

// For use inside catch (...): reports the exception under way.
inline void ReportCurrent(const QString& location) {
    try {
        throw;
    } catch (const Platform::DbError& e) {
        Common::ReportError(e.number, location);
    } catch (...) {
        Common::ReportCurrentException(location);
    }
}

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

template <class F, class R = std::invoke_result_t<F>>
R Guarded(const QString& location, F&& body, R fallback = R{}) {
    try {
        return body();
    } catch (...) {
        ReportCurrent(location);
        return fallback;
    }
}

template <class F>
void GuardedVoid(const QString& location, F&& body) {
    try {
        body();
    } catch (...) {
        ReportCurrent(location);
    }
}

}  // namespace Reference
