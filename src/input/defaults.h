// Defaults of every input parameter.
#pragma once

// Presets every parameter, switch, occurrence flag and run counter.
void PDATA();
