// Signals held back while a few steps must happen together.
#pragma once

#include <signal.h>

// Blocks every signal that can be blocked for the lifetime of the object; one
// that arrives meanwhile is delivered when the previous mask is restored.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};
