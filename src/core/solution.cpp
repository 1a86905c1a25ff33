// The solved state of a bias point as views into memory.
#include "core/solution.h"

#include "core/grid_record.h"

Solution solution_on_grid(Arr1<double> psi, Arr1<double> cn, Arr1<double> cp,
                          Arr1<double> donors, Arr1<double> acceptors) {
    return {on_nodes(psi), on_silicon(cn), on_silicon(cp), on_silicon(donors),
            on_silicon(acceptors)};
}
