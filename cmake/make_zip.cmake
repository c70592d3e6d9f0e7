# Puts the Windows program and its texts in a folder STAGE and zips that folder as ZIP.
# TEXTS is a list of SOURCE=NAME: each text goes in as NAME with Windows line ends.
# Every file bears the release DATE.
# Run as: cmake -DSTAGE=... -DZIP=... -DDATE=... -DPROGRAM=... -DTEXTS=... -P make_zip.cmake
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${PROGRAM}" DESTINATION "${STAGE}")
foreach(pair IN LISTS TEXTS)
  string(FIND "${pair}" "=" at REVERSE)
  string(SUBSTRING "${pair}" 0 ${at} source)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${pair}" ${at} -1 name)
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${STAGE}/${name}" "${text}")
endforeach()
get_filename_component(parent "${STAGE}" DIRECTORY)
get_filename_component(folder "${STAGE}" NAME)
file(REMOVE "${ZIP}")
# One folder in the zip, so that unpacking it puts nothing loose beside the zip.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip --mtime=${DATE} "${folder}"
                WORKING_DIRECTORY "${parent}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot make ${ZIP}")
endif()
