// The reset hooks of the subsystems above core.
#include "core/reset_hooks.h"

#include <vector>

namespace {

// The registered hooks; built on first use, so that the registrations of the
// constants of other files may run in any order.
std::vector<ResetHook>& hooks() {
    static std::vector<ResetHook> registered;
    return registered;
}

}  // namespace

bool register_reset_hook(ResetHook hook) {
    hooks().push_back(hook);
    return true;
}

void run_reset_hooks() {
    for (ResetHook hook : hooks()) hook();
}
