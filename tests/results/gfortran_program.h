// Compiling and running a small Fortran program with the gfortran that CMake
// found (macro KALOTRA_GFORTRAN), as an independent writer and reader of
// Fortran unformatted files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace gfortran_test {

// A fresh directory for one program and its files.
inline std::filesystem::path fresh_directory(const std::string& name) {
    static int count = 0;
    const std::filesystem::path dir = support::temp_path(name + "_" + std::to_string(++count));
    std::filesystem::create_directories(dir);
    return dir;
}

#ifdef KALOTRA_GFORTRAN
// Writes `source` to dir/prog.f90, compiles it and runs it in dir with the
// command-line arguments `args`, standard output to dir/stdout.txt. Returns
// false when compiling or running fails.
inline bool compile_and_run(const std::filesystem::path& dir, const std::string& source,
                            const std::string& args = "") {
    std::ofstream(dir / "prog.f90") << source;
    const std::string command = "cd '" + dir.string() + "' && '" KALOTRA_GFORTRAN
                                "' -ffree-line-length-none -o prog prog.f90 && ./prog " +
                                args + " > stdout.txt";
    return std::system(command.c_str()) == 0;
}
#endif

}  // namespace gfortran_test
