// Keyword handlers of the structure statements.
#pragma once

// Keyword handlers of the structure statements: each returns the IPARSE result
// (1 or 2) that ended its statement.
short KVDEV();
short KVIMP(short& counter);
short KVINT();
short KVPRO(short& counter);
