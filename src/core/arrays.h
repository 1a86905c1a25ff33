// 1-based array views and small fixed-capacity arrays, so that code indexes
// exactly as the formulas do. Index checks are active in debug builds.
#pragma once

#include <cassert>
#include <cstddef>
#include <type_traits>

// View of N consecutive elements, addressed a(1) ... a(N).
template <class T>
struct Arr1 {
    T* base = nullptr;  // element 1
    int n = 0;          // number of elements

    Arr1() = default;
    Arr1(T* first, int count) : base(first), n(count) {}
    // A view of writable elements serves as a read-only view too.
    template <class U>
        requires std::is_same_v<const U, T>
    Arr1(const Arr1<U>& w) : base(w.base), n(w.n) {}

    T& operator()(int i) {
        assert(i >= 1 && i <= n);
        return base[i - 1];
    }
    // A const view reads only.
    const T& operator()(int i) const {
        assert(i >= 1 && i <= n);
        return base[i - 1];
    }
    // View of the elements from index i on (the Fortran habit of passing A(i)).
    Arr1 from(int i) {
        assert(i >= 1 && i <= n + 1);
        return Arr1(base + (i - 1), n - (i - 1));
    }
    Arr1<const T> from(int i) const {
        assert(i >= 1 && i <= n + 1);
        return Arr1<const T>(base + (i - 1), n - (i - 1));
    }
    // View of the first `count` elements.
    Arr1 head(int count) {
        assert(count >= 0 && count <= n);
        return Arr1(base, count);
    }
    Arr1<const T> head(int count) const {
        assert(count >= 0 && count <= n);
        return Arr1<const T>(base, count);
    }
    T* data() { return base; }
    const T* data() const { return base; }
    int size() const { return n; }
};

// View of an NI x NJ array stored column by column: a(i, j) is element
// i + (j - 1) * NI, the node numbering of the grid (i along x, j along y).
template <class T>
struct Arr2 {
    T* base = nullptr;
    int ni = 0;
    int nj = 0;

    Arr2() = default;
    Arr2(T* first, int rows_i, int cols_j) : base(first), ni(rows_i), nj(cols_j) {}

    T& operator()(int i, int j) {
        assert(i >= 1 && i <= ni && j >= 1 && j <= nj);
        return base[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ni];
    }
    // A const view reads only.
    const T& operator()(int i, int j) const {
        assert(i >= 1 && i <= ni && j >= 1 && j <= nj);
        return base[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ni];
    }
    Arr1<T> flat() { return Arr1<T>(base, ni * nj); }
    Arr1<const T> flat() const { return Arr1<const T>(base, ni * nj); }
};

// Owned array of fixed capacity N, addressed v(1) ... v(N).
template <class T, int N>
struct Vec1 {
    T a[N]{};

    T& operator()(int i) {
        assert(i >= 1 && i <= N);
        return a[i - 1];
    }
    const T& operator()(int i) const {
        assert(i >= 1 && i <= N);
        return a[i - 1];
    }
    Arr1<T> view(int count = N) { return Arr1<T>(a, count); }
    static constexpr int capacity = N;
};
