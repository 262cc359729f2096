#pragma once
// A test seam: a stand-in a test may put in place of one plain call into the
// same or a lower library, to count that call or make it fail. The program
// never fills one, so the plain call runs; unlike a Platform::Seam it has no
// name, no registration and no wiring.
//
//   Platform::TestSeam<void(const QString&)> plotGrid;            // in a struct ...ForTests
//   ForTests().plotGrid.Call(TarvelModule::PlotGrid, grid);       // caller
//   ForTests().plotGrid = [&](const QString& g) { ++plotted; };   // test
#include <functional>
#include <type_traits>
#include <utility>

namespace Platform {

template <class Signature>
class TestSeam;

template <class R, class... A>
class TestSeam<R(A...)> {
public:
    TestSeam() = default;
    template <class F, class = std::enable_if_t<std::is_constructible_v<std::function<R(A...)>, F&&>>>
    TestSeam& operator=(F&& standIn) {
        standIn_ = std::forward<F>(standIn);
        return *this;
    }
    TestSeam& operator=(std::nullptr_t) {
        standIn_ = nullptr;
        return *this;
    }

    // The test's stand-in when there is one, else the plain call.
    template <class Plain>
    R Call(Plain&& plain, A... args) const {
        if (standIn_) return standIn_(std::forward<A>(args)...);
        return std::forward<Plain>(plain)(std::forward<A>(args)...);
    }

private:
    std::function<R(A...)> standIn_;
};

// The one struct of test seams of that type, empty until a test fills it.
template <class T>
T& TestSeamsOf() {
    static T seams;
    return seams;
}

}  // namespace Platform
