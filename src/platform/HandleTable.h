#pragma once
// A table of texts by handle: one {handle, text} row per value of an enum,
// written in the enum's order, so the handle indexes its own row. The
// table's size is the enum's count; static_assert(InHandleOrder(table))
// stops the build when a row is missing, out of place or without its text.
#include <array>
#include <cstddef>

namespace Platform {

template <class Row, std::size_t N>
constexpr bool InHandleOrder(const std::array<Row, N>& rows) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::size_t(rows[i].first) != i || !rows[i].second) return false;
    return true;
}

}  // namespace Platform
