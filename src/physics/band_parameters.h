// Temperature-dependent band parameters of silicon.
#pragma once

// Band-structure quantities of silicon at the lattice temperature T (K): band
// gap EG (eV), density-of-states masses MN, MP, effective densities of states
// NC, NV (cm^-3), thermal voltage UT (V) and intrinsic density NI (cm^-3).
void GAPPAR(const double& T, double& EG, double& MN, double& MP, double& NC, double& NV,
            double& UT, double& NI);
