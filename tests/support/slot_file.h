// A fresh slot file for a test that stores arrays in it.
#pragma once

#include "core/grid_record.h"
#include "io/slot_file.h"

namespace support {

// Marks every slot absent and opens the slot file for records of n values
// (by default one per grid node).
inline void open_slot_file(int n = GRD.NXNY) {
    mark_slots_absent();
    SLTOPN(n);
}

}  // namespace support
