/*
 * Keeps the process-wide list of window slots, in the order they were made; a slot joins it when
 * constructed and leaves it when destroyed.
 */
#include "platform/WindowSlot.h"

#include <algorithm>

namespace Platform {
namespace {

// Built on first use, so slots made during static initialization find it ready.
std::vector<WindowSlotBase*>& registry() {
    static std::vector<WindowSlotBase*> slots;
    return slots;
}

}  // namespace

WindowSlotBase::WindowSlotBase(const char* name) : name_(name) { registry().push_back(this); }

WindowSlotBase::~WindowSlotBase() {
    auto& slots = registry();
    slots.erase(std::remove(slots.begin(), slots.end(), this), slots.end());
}

namespace WindowSlots {

std::vector<WindowSlotBase*> All() { return registry(); }

WindowSlotBase* Find(const QString& name) {
    for (WindowSlotBase* s : registry())
        if (name == QLatin1String(s->Name())) return s;
    return nullptr;
}

}  // namespace WindowSlots
}  // namespace Platform
