#!/bin/sh
# Installs what a fresh Debian machine lacks for the program's build (build)
# or for the build and the tests, the fuzz targets included (tests).
#   usage: scripts/setup.sh build|tests
# As root it installs the missing packages (apt-get update and install, only
# when one is missing); as another user it prints the one apt-get line to run
# and fails. Without dpkg and apt-get it says what to install and fails when
# the compiler or CMake is missing.
set -eu

build_packages="g++ make cmake libsuitesparse-dev"
test_packages="libgtest-dev libeigen3-dev gfortran python3-numpy python3-matplotlib
  python3-vtk9 python3-pandas python3-venv python3-pip parallel slurm-wlm munge clang
  libclang-rt-14-dev"
build_needs="a C++20 compiler, CMake 3.20 or later, make and SuiteSparse (KLU)"
test_needs="GoogleTest, Eigen 3, gfortran, Python 3 with numpy, matplotlib, VTK 9,
  pandas, venv and pip, GNU parallel, Slurm with MUNGE, and clang with libFuzzer for the fuzz targets"

case "${1:-}" in
  build) packages=$build_packages; needs=$build_needs ;;
  tests) packages="$build_packages $test_packages"; needs="$build_needs; for the tests also $test_needs" ;;
  *) echo "usage: $0 build|tests" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "kalotra setup: not a Debian system (no dpkg-query or apt-get); install $needs" >&2
  for tool in c++ cmake make; do
    command -v "$tool" >/dev/null 2>&1 || { echo "kalotra setup: $tool is missing" >&2; exit 1; }
  done
  exit 0
fi

missing=
for pkg in $packages; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || missing="$missing $pkg"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "kalotra setup: missing packages; run as root:" >&2
  echo "  apt-get update && apt-get install -y$missing" >&2
  exit 1
fi
echo "kalotra setup: installing$missing"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
