! Reads the result file named by the first argument group by group as the
! table of records prescribes for the model number given second, printing each
! record's items one per line; then counts every record of the file. A record
! shorter than its read, or a broken framing, ends the program with an error.
program read_result
  implicit none
  integer, parameter :: dp = kind(1d0)
  character(256) :: path, arg
  character(80) :: title
  character(1) :: letter
  real(dp) :: r2(4), r3(7), r4(3)
  real(dp), allocatable :: a(:)
  integer(2) :: n(7)
  integer :: model, ios, k, last, nrec, sizes(6:22)
  call get_command_argument(1, path)
  call get_command_argument(2, arg)
  read(arg, *) model
  last = 14
  if (model >= 4) last = 20
  if (model == 5) last = 22
  open(10, file=trim(path), form='unformatted', access='sequential', status='old', action='read')
  do
    read(10, iostat=ios) title
    if (ios /= 0) exit
    print '(A)', 'GROUP'
    print '(A)', title
    read(10) letter, r2
    print '(A)', letter
    print '(ES26.17E3)', r2
    read(10) r3
    print '(ES26.17E3)', r3
    read(10) r4
    print '(ES26.17E3)', r4
    read(10) n
    print '(I8)', n
    sizes(6) = n(1)
    sizes(7) = n(5)
    sizes(8) = n(3)*n(1)
    sizes(9) = n(1)*n(5)
    sizes(10:22) = n(2)*n(1)
    do k = 6, last
      allocate(a(sizes(k)))
      read(10) a
      print '(ES26.17E3)', a
      deallocate(a)
    end do
  end do
  print '(A,I0)', 'END ', ios
  rewind(10)
  nrec = 0
  do
    read(10, iostat=ios)
    if (ios /= 0) exit
    nrec = nrec + 1
  end do
  print '(A,I0,1X,I0)', 'RECORDS ', nrec, ios
end program read_result
