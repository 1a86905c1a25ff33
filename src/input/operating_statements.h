// Keyword handlers of the bias, step, model, option and output statements.
#pragma once

// Keyword handlers of the bias, step, model, option and output statements: each returns the IPARSE result (1 or 2) that ended its statement.
short KVBIA();
short KVEND();
short KVMOB();
short KVOPT();
short KVOUT();
short KVREC();
short KVSTE();
