// The reset hooks of the subsystems above core: each subsystem that keeps
// state of its own from one call to the next registers one hook that returns
// that state to the one of a fresh process, and the one reset of the run state
// calls them all.
#pragma once

// Returns the state of one subsystem to that of a fresh process.
using ResetHook = void (*)();

// Adds `hook` to the hooks of the one reset; returns true, so that a subsystem
// registers its hook as the initial value of a constant of its own file.
bool register_reset_hook(ResetHook hook);

// Calls every registered hook, in the order of registration.
void run_reset_hooks();
