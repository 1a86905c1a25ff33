// Occurrence and consistency checks across the statements.
#pragma once

// Checks the statements against each other after the whole deck has been read.
void CLASH();
