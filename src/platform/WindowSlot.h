#pragma once
// Where the one window of a kind lives. Each window class reaches its window
// through its slot, in three calls of the same names everywhere:
//
//   X::Load()    makes and loads the window on first use, then returns it;
//   X::Find()    the window when it is loaded, else nullptr; never makes one;
//   X::Unload()  runs the window's unload and destroys it; the next Load()
//                loads anew (a window the operator closes and opens again).
//
// A window another object makes and destroys (the main window, the database
// window) has a borrowed slot: it is held and released, never destroyed here.
// Every slot registers itself under its name; the program's window owner
// (src/app) unloads, once the shutdown has run, those still loaded, in the
// order it states. A slot is made only by the window bases SingleWindow and
// BorrowedWindow below, and by them at load time (LoadTime.h), so the owner
// sees every window's slot before main() runs.
#include "platform/LoadTime.h"

#include <QObject>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Platform {

class WindowSlotBase {
public:
    explicit WindowSlotBase(const char* name);
    WindowSlotBase(const WindowSlotBase&) = delete;
    WindowSlotBase& operator=(const WindowSlotBase&) = delete;
    virtual ~WindowSlotBase();

    const char* Name() const { return name_; }
    virtual bool Loaded() const = 0;
    // False for a borrowed slot, whose window another destroys.
    virtual bool Owned() const = 0;
    virtual void Unload() = 0;
    // Load() for an owned slot, whatever its window: the window as a QObject
    // (nullptr when it is none, or when the slot is borrowed and empty).
    virtual QObject* LoadObject() = 0;

private:
    const char* name_;
};

namespace WindowSlots {
// Every slot made so far, in the order they were made.
std::vector<WindowSlotBase*> All();
// The slot of that name, or nullptr.
WindowSlotBase* Find(const QString& name);
}  // namespace WindowSlots

template <class T>
class SingleWindow;
template <class T>
class BorrowedWindow;

template <class T>
class WindowSlot final : public WindowSlotBase {
public:
    struct Steps {
        std::function<T*()> make;
        // Runs once the window is found, so a call made during the load
        // finds this window instead of making a second one.
        std::function<void(T&)> load;
        // Runs while the window is still found.
        std::function<void(T&)> unload;
        // Runs once it is no longer found.
        std::function<void(T*)> destroy;
    };

    T* Find() const { return window_; }

    T* Load() {
        if (!window_ && steps_.make) {
            window_ = steps_.make();
            if (steps_.load) steps_.load(*window_);
        }
        return window_;
    }

    void Unload() override {
        T* doomed = window_;
        if (!doomed || !Owned()) return;
        if (steps_.unload) steps_.unload(*doomed);
        if (window_ == doomed) window_ = nullptr;
        steps_.destroy(doomed);
    }

    // A borrowed window arriving and leaving; also a window destroyed by
    // other means leaving its slot.
    void Hold(T* window) { window_ = window; }
    void Release(const T* window) {
        if (window_ == window) window_ = nullptr;
    }

    bool Loaded() const override { return window_ != nullptr; }
    bool Owned() const override { return static_cast<bool>(steps_.make); }
    QObject* LoadObject() override {
        if constexpr (std::is_base_of_v<QObject, T>) return Load();
        Load();
        return nullptr;
    }

private:
    friend class SingleWindow<T>;
    friend class BorrowedWindow<T>;
    WindowSlot(const char* name, Steps steps) : WindowSlotBase(name), steps_(std::move(steps)) {}
    // A borrowed slot.
    explicit WindowSlot(const char* name) : WindowSlotBase(name) {}

    Steps steps_;
    T* window_ = nullptr;
};

// The three calls of a window class with an owned slot, and its slot, made
// at load time. The class derives from SingleWindow<X>, befriends it and
// names its slot and its steps:
//
//   class X : public QWidget, public Platform::SingleWindow<X> {
//       friend class Platform::SingleWindow<X>;
//       static constexpr char kSlotName[] = "X";
//       static Platform::WindowSlot<X>::Steps SlotSteps();  // Steps(&X::load, &X::unload)
//   };
template <class T>
class SingleWindow {
public:
    static T* Load() { return slot().Load(); }
    static T* Find() { return slot().Find(); }
    static void Unload() { slot().Unload(); }

protected:
    static WindowSlot<T>& slot() { return MadeAtLoad<WindowSlot<T>, &SingleWindow::makeSlot>::Get(); }
    // Steps that make the window with `new` and destroy it with `delete`,
    // which the class may keep private.
    using Step = std::function<void(T&)>;
    static typename WindowSlot<T>::Steps Steps(Step load, Step unload) {
        return {[] { return new T(); }, std::move(load), std::move(unload), [](T* w) { delete w; }};
    }

private:
    static WindowSlot<T> makeSlot() { return WindowSlot<T>(T::kSlotName, T::SlotSteps()); }
};

// The one call of a window class with a borrowed slot, Find(), and its slot,
// made at load time; the class holds and releases its window in it:
//
//   class X : public QWidget, public Platform::BorrowedWindow<X> {
//       friend class Platform::BorrowedWindow<X>;
//       static constexpr char kSlotName[] = "X";
//   };  // X() { slot().Hold(this); }  ~X() { slot().Release(this); }
template <class T>
class BorrowedWindow {
public:
    static T* Find() { return slot().Find(); }

protected:
    static WindowSlot<T>& slot() { return MadeAtLoad<WindowSlot<T>, &BorrowedWindow::makeSlot>::Get(); }

private:
    static WindowSlot<T> makeSlot() { return WindowSlot<T>(T::kSlotName); }
};

}  // namespace Platform
