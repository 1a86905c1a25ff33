// Storage of the simulation-phase scalars.
#include "control/sim_state.h"

SimState SIM;
