/*
 * One process-wide factory, empty until SetFactory fills it, makes every object; an empty factory
 * or a null result becomes CannotCreate.
 */
#include "worldmap/AtlasObject.h"

namespace Atlas {
namespace {

Factory& factory() {
    static Factory f;
    return f;
}

}  // namespace

std::unique_ptr<Object> Create() {
    const Factory& f = factory();
    std::unique_ptr<Object> object = f ? f() : nullptr;
    if (!object) throw CannotCreate("the object cannot be created: the program is not installed");
    return object;
}

void SetFactory(Factory f) { factory() = std::move(f); }

}  // namespace Atlas
