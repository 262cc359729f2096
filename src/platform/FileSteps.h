#pragma once
// The file steps of one write path, counted so that a test can make one of
// them fail: the n-th step from now (1 = the next) fails with an errno (EIO
// unless told), once or from then on. The program never arms it, so every step is taken.
#include <cerrno>

namespace Platform {

class FileSteps {
public:
    // n = 0 switches it off.
    void FailAfter(int n, bool persistent = false, int error = EIO) {
        countdown_ = n;
        persistent_ = persistent;
        error_ = error;
        fired_ = false;
    }
    // Asked before each step: false, with the errno, when this one is to fail.
    bool Ok() {
        if (countdown_ <= 0 || --countdown_ > 0) return true;
        if (persistent_) countdown_ = 1;
        fired_ = true;
        errno = error_;
        return false;
    }
    // A step failed so since the last FailAfter.
    bool Fired() const { return fired_; }

private:
    int countdown_ = 0;
    bool persistent_ = false;
    int error_ = EIO;
    bool fired_ = false;
};

}  // namespace Platform
