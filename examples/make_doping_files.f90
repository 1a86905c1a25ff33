! Writes the doping files of the example decks, as a process simulation would
! deliver them (Fortran sequential unformatted records; lengths in cm,
! concentrations in cm**-3, derivatives in cm**-3 per cm):
!   nmos_dop1d.dop  one-dimensional table: depth step, then 100 levels of six
!                   (value, derivative) pairs: source/drain acceptors and donors,
!                   vertical profile under the gate (acceptors, donors), and a
!                   second, shallower source/drain profile (acceptors, donors);
!   nmos_dop2d.dop  two-dimensional block of the source side (file code 1: with
!                   derivatives, the drain side is its mirror image).
! Both describe a 1 um n-channel transistor on a 1E16 cm**-3 p-type substrate
! with a boron threshold implant and 1E20 cm**-3 source and drain.
! Build and run in this directory:
!   gfortran -o make_doping_files make_doping_files.f90 && ./make_doping_files
module example_profiles
  implicit none
  integer, parameter :: dp = kind(1d0)
  real(dp), parameter :: um = 1d-4, pi = 3.14159265358979324d0
  real(dp), parameter :: nsub = 1d16         ! substrate acceptors
  real(dp), parameter :: nvt = 3d16          ! peak of the threshold implant
  real(dp), parameter :: rvt = 0.05d0*um, svt = 0.06d0*um
  real(dp), parameter :: nsd = 1d20          ! source/drain surface doping
  real(dp), parameter :: dsd = 0.1d0*um      ! depth scale of the source/drain profile
  real(dp), parameter :: lsd = 0.07d0*um     ! lateral scale of the source/drain edge
contains
  ! Gaussian a*exp(-((r - r0)/s)**2) and its derivative.
  subroutine gauss(a, r0, s, r, f, g)
    real(dp), intent(in) :: a, r0, s, r
    real(dp), intent(out) :: f, g
    f = a*exp(-((r - r0)/s)**2)
    g = -2d0*(r - r0)/s**2*f
  end subroutine gauss

  ! Acceptors under the gate at depth y: substrate and threshold implant.
  subroutine channel(y, f, g)
    real(dp), intent(in) :: y
    real(dp), intent(out) :: f, g
    call gauss(nvt, rvt, svt, y, f, g)
    f = nsub + f
  end subroutine channel
end module example_profiles

program make_doping_files
  use example_profiles
  implicit none
  call one_dimensional()
  call two_dimensional()
contains
  subroutine one_dimensional()
    real(dp) :: delta, r, f(6), g(6)
    integer :: j, m
    delta = 0.01d0*um
    open(20, file='nmos_dop1d.dop', form='unformatted', access='sequential', status='replace')
    write(20) 0d0, delta
    do j = 1, 100
      r = (j - 1)*delta
      f(1) = nsub
      g(1) = 0d0
      call gauss(nsd, 0d0, dsd, r, f(2), g(2))
      call channel(r, f(3), g(3))
      f(4) = 0d0
      g(4) = 0d0
      f(5) = nsub
      g(5) = 0d0
      call gauss(5d18, 0d0, 0.5d0*dsd, r, f(6), g(6))
      write(20) (f(m), g(m), m = 1, 6)
    end do
    close(20)
  end subroutine one_dimensional

  subroutine two_dimensional()
    integer, parameter :: mx = 31, my = 26
    real(dp) :: x(mx), y(my), nd(mx, my), ndx(mx, my), ndy(mx, my)
    real(dp) :: na(mx, my), nax(mx, my), nay(mx, my), fy, gy, e
    integer :: i, j
    do i = 1, mx
      x(i) = -1d0*um + 1.5d0*um*(i - 1)/(mx - 1)
    end do
    do j = 1, my
      y(j) = 1d0*um*((j - 1)/real(my - 1, dp))**2
    end do
    do j = 1, my
      call gauss(1d0, 0d0, dsd, y(j), fy, gy)
      do i = 1, mx
        ! Donors: a diffused edge erfc(x/lsd)/2 times the depth profile.
        e = 0.5d0*erfc(x(i)/lsd)
        nd(i, j) = nsd*e*fy
        ndx(i, j) = -nsd*exp(-(x(i)/lsd)**2)/(sqrt(pi)*lsd)*fy
        ndy(i, j) = nsd*e*gy
        call channel(y(j), na(i, j), nay(i, j))
        nax(i, j) = 0d0
      end do
    end do
    open(20, file='nmos_dop2d.dop', form='unformatted', access='sequential', status='replace')
    write(20) 1_2
    write(20) int(mx, 2), int(my, 2)
    write(20) x
    write(20) y
    call write_set(nd, ndx, ndy)
    call write_set(na, nax, nay)
    close(20)
  end subroutine two_dimensional

  ! One concentration set: the values, then the x and the y derivatives, one depth line per record.
  subroutine write_set(v, vx, vy)
    real(dp), intent(in) :: v(:, :), vx(:, :), vy(:, :)
    integer :: j
    do j = 1, size(v, 2)
      write(20) v(:, j)
    end do
    do j = 1, size(v, 2)
      write(20) vx(:, j)
    end do
    do j = 1, size(v, 2)
      write(20) vy(:, j)
    end do
  end subroutine write_set
end program make_doping_files
