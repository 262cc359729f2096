#pragma once
// A seam: a call from a lower subsystem into a later one, which may not be
// included from here. The later side fills it once, at start-up, in the
// wiring home under src/app/. Every seam registers itself under its name, so
// the wiring can be checked whole; calling an empty seam is never silent: the
// empty-seam handler gets its name and arguments (the wiring points that at
// the debug trace and the error reporter).
//
//   Platform::Seam<void(int heading)> moveRotor{"MainWindow.moveRotor"};
//   GetPositionSeams().moveRotor = [](int h) { ... };   // wiring
//   GetPositionSeams().moveRotor(heading);              // caller
//
// Only for calls up the layers: a call into the caller's own folder or a
// lower one is a plain call (a test that must stand in for it uses a
// Platform::TestSeam, platform/TestSeam.h).
//
// Copying a struct of seams copies the bodies only: each seam keeps its own
// name and registration, so `hooks = Hooks{}` empties every seam.
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Platform {

class SeamBase {
public:
    explicit SeamBase(const char* name);
    SeamBase(const SeamBase& other);
    SeamBase& operator=(const SeamBase&) { return *this; }  // name and registration stay
    virtual ~SeamBase();

    const char* Name() const { return name_; }
    virtual bool Filled() const = 0;
    virtual void Clear() = 0;

protected:
    // Hands an empty call to the handler.
    void CalledEmpty(const QStringList& arguments) const;

private:
    const char* name_;
};

namespace Seams {
// Every live seam, in no particular order.
std::vector<SeamBase*> All();
// The seam of that name, or nullptr.
SeamBase* Find(const QString& name);
// Who hears of a call to an empty seam; by default a warning on stderr.
using EmptyHandler = std::function<void(const QString& name, const QStringList& arguments)>;
void SetEmptyHandler(EmptyHandler handler);
// Empties every seam whose name starts with the prefix ("" = all); for tests.
void ClearAll(const QString& prefix = QString());

// The text of one argument in a trace line.
template <class T>
QString ArgumentText(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, QString>) return QLatin1Char('"') + value + QLatin1Char('"');
    else if constexpr (std::is_same_v<V, QStringList>) return QLatin1Char('[') + value.join(QLatin1Char(',')) + QLatin1Char(']');
    else if constexpr (std::is_same_v<V, bool>) return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_enum_v<V>) return QString::number(static_cast<long long>(value));
    else if constexpr (std::is_integral_v<V>) return QString::number(value);
    else if constexpr (std::is_floating_point_v<V>) return QString::number(value, 'g', 10);
    else if constexpr (std::is_convertible_v<V, const char*>) return QString::fromUtf8(static_cast<const char*>(value));
    else if constexpr (std::is_pointer_v<V>) return value ? QStringLiteral("<object>") : QStringLiteral("<null>");
    else return QStringLiteral("<value>");
}
}  // namespace Seams

template <class Signature>
class Seam;

template <class R, class... A>
class Seam<R(A...)> final : public SeamBase {
public:
    using Function = std::function<R(A...)>;
    using SeamBase::SeamBase;
    Seam(const Seam&) = default;
    Seam& operator=(const Seam& other) {
        body_ = other.body_;
        return *this;
    }
    Seam& operator=(Seam&& other) { return *this = static_cast<const Seam&>(other); }
    template <class F, class = std::enable_if_t<!std::is_base_of_v<SeamBase, std::remove_cvref_t<F>> &&
                                                std::is_constructible_v<Function, F&&>>>
    Seam& operator=(F&& body) {
        body_ = Function(std::forward<F>(body));
        return *this;
    }
    Seam& operator=(std::nullptr_t) {
        body_ = nullptr;
        return *this;
    }

    // Calls the body; an empty seam is reported and answers R{}.
    R operator()(A... args) const {
        if (body_) return body_(std::forward<A>(args)...);
        CalledEmpty(QStringList{Seams::ArgumentText(args)...});
        if constexpr (!std::is_void_v<R>) return R{};
    }

    // Only the wiring check and tests ask; callers just call (an empty seam is reported).
    bool Filled() const override { return static_cast<bool>(body_); }
    void Clear() override { body_ = nullptr; }
    const Function& Body() const { return body_; }

private:
    Function body_;
};

}  // namespace Platform
