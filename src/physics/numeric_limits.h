// Limits of the floating-point arithmetic found at run time.
#pragma once

// Finds the relative precision EPSM, the smallest normal number XMIN and the
// argument XBER below which the Bernoulli function is taken from its series.
void LIMITS(double& EPSM, double& XMIN, double& XBER);
// a = b + c, rounded to 64-bit storage.
void LIMITT(double& a, const double& b, const double& c);
// a = c * b, rounded to 64-bit storage.
void LIMITU(double& a, const double& b, const double& c);
