// The complementary error function of the doping profiles.
#pragma once

// Complementary error function erfc(x).
double OERFC(double X);
