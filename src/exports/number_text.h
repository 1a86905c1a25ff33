// Numbers as text that reads back to the same double.
#pragma once

#include <string>

// The shortest decimal text that reads back to exactly v.
std::string number_text(double v);
// The shortest decimal text that reads back, as a single-precision number, to exactly v.
std::string number_text(float v);
