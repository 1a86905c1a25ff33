# Writes the listing and the reference file of every example deck into
# examples/expected, keeping a stored file that differs from the new one only
# in its dates and elapsed seconds. Run as: cmake --build BUILD --target refresh_expected

# The text of FILE with the date stamps and the elapsed seconds masked.
function(masked_text file out)
  file(READ ${file} text)
  string(REGEX REPLACE "[0-9][0-9]/[0-9][0-9]/[0-9][0-9]  [0-9][0-9]\\.[0-9][0-9]\\.[0-9][0-9]"
         "DATE" text "${text}")
  string(REGEX REPLACE "\n [ -]*[0-9]+\\.[0-9][0-9][0-9]([ \n])" "\n ELAPSED\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB decks ${SOURCE}/examples/*.deck)
file(MAKE_DIRECTORY ${SOURCE}/examples/expected)
foreach(deck ${decks})
  get_filename_component(stem ${deck} NAME_WE)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  execute_process(COMMAND ${KALOTRA} -o ${WORK} ${deck}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  # 1 is the fatal stop of the deck full of input errors.
  if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "${stem}: exit status ${status}")
  endif()
  foreach(name ${stem}.lis ${stem}.ref)
    set(stored ${SOURCE}/examples/expected/${name})
    set(changed TRUE)
    if(EXISTS ${stored})
      masked_text(${stored} old)
      masked_text(${WORK}/${name} new)
      if(old STREQUAL new)
        set(changed FALSE)
      endif()
    endif()
    if(changed)
      file(COPY ${WORK}/${name} DESTINATION ${SOURCE}/examples/expected)
      message(STATUS "examples/expected/${name} written")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
