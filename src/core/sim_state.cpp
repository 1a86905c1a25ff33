// Storage of the simulation-phase scalars.
#include "core/sim_state.h"

SimState SIM;
