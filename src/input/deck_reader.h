// The input phase: deck reader and statement dispatcher.
#pragma once

// Reads, echoes and checks the whole deck; returns only when it is accepted.
void SUB01();
