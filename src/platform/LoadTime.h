#pragma once
// Storage made when the program loads, for what must exist before main()
// runs: a struct of seams (each seam registers itself as it is made, so the
// wiring can be checked whole) and a window's slot (the window owner sees
// every slot). The value is a function-local static, safe from the order of
// static initialisation, and a static member of the same template reaches
// it at load time, so reaching storage through MadeAtLoad is all it takes:
//
//   Hooks& GetHooks() { return Platform::MadeAtLoad<Hooks>::Get(); }
//
// (a window's slot is made so by its base, SingleWindow or BorrowedWindow in
// WindowSlot.h).
//
// Everything made so is registered, so the tests can tell a seam or a slot
// that lives anywhere else (made on first use instead) and fail on it.
#include <cstddef>

namespace Platform {

namespace LoadTime {
void Register(const void* storage, std::size_t size);
// Whether the object at p lies inside storage made through MadeAtLoad.
bool Holds(const void* p);
}  // namespace LoadTime

// A named default: a lambda there would be a new type at each use, and
// MadeAtLoad<T> written in two places would make two objects.
template <class T>
T MakeDefault() {
    return T{};
}

template <class T, auto Make = &MakeDefault<T>>
class MadeAtLoad {
public:
    static T& Get() {
        static T value = Make();
        (void)made_;  // makes made_ part of the program, and so the value at load time
        return value;
    }

private:
    static inline bool made_ = (LoadTime::Register(&Get(), sizeof(T)), true);
};

}  // namespace Platform
