// TUpdateGuard, the scope of one update bracket: BeginUpdate when it is made, EndUpdate on
// every way out of the scope.
#pragma once

#include <exception>

namespace kesto {

// Works with anything that has BeginUpdate and EndUpdate (string lists, key lists, the
// controls). On a normal exit an error raised by EndUpdate reaches the caller. While an
// exception leaves the scope EndUpdate still runs, but an error it raises then is dropped:
// a second exception during unwinding would end the program, and the first one says what
// went wrong.
template <class T>
class TUpdateGuard {
public:
    explicit TUpdateGuard(T* Target) : fTarget(Target), fExceptions(std::uncaught_exceptions()) {
        fTarget->BeginUpdate();
    }
    ~TUpdateGuard() noexcept(false) {
        if (std::uncaught_exceptions() <= fExceptions) {
            fTarget->EndUpdate();
            return;
        }
        try {
            fTarget->EndUpdate();
        } catch (...) {
        }
    }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    T* fTarget;
    int fExceptions;
};

template <class T>
TUpdateGuard(T*) -> TUpdateGuard<T>;

}  // namespace kesto
