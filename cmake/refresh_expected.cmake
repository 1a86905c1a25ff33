# Writes the listing and the reference file of every example deck into
# examples/expected. Run as: cmake --build BUILD --target refresh_expected
file(GLOB decks ${SOURCE}/examples/*.deck)
file(MAKE_DIRECTORY ${SOURCE}/examples/expected)
foreach(deck ${decks})
  get_filename_component(stem ${deck} NAME_WE)
  execute_process(COMMAND ${KALOTRA} -o ${SOURCE}/examples/expected ${deck}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  # 1 is the fatal stop of the deck full of input errors.
  if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "${stem}: exit status ${status}")
  endif()
  message(STATUS "${stem}: examples/expected/${stem}.lis, .ref")
endforeach()
