/*
 * Keeps a list of registered address ranges, filled by Register and searched by Holds.
 */
#include "platform/LoadTime.h"

#include <vector>

namespace Platform::LoadTime {
namespace {

struct Storage {
    const char* begin;
    std::size_t size;
};

std::vector<Storage>& all() {
    // Built on first use, because Register runs during static initialisation, whose order between
    // source files is not fixed.
    static std::vector<Storage> storages;
    return storages;
}

}  // namespace

void Register(const void* storage, std::size_t size) { all().push_back({static_cast<const char*>(storage), size}); }

bool Holds(const void* p) {
    const char* c = static_cast<const char*>(p);
    for (const Storage& s : all())
        if (c >= s.begin && c < s.begin + s.size) return true;
    return false;
}

}  // namespace Platform::LoadTime
