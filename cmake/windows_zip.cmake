# The zip a Windows user downloads, build-windows/wx-owl-VERSION-windows-x64.zip: the program,
# a short README, the licence, the copyright of the show's picture and glyphs, and the notices
# of what the compiler built into the program. The texts get Windows line ends.
include(cmake/release.cmake)
set(WXOWL_ZIP_NAME wx-owl-${PROJECT_VERSION}-windows-x64)
set(WXOWL_ZIP ${PROJECT_BINARY_DIR}/${WXOWL_ZIP_NAME}.zip)
configure_file(dist/windows/README.txt.in ${WXOWL_WINDOWS_DIST}/README.txt @ONLY)
set(WXOWL_ZIP_TEXTS
  "${WXOWL_WINDOWS_DIST}/README.txt=README.txt"
  "${PROJECT_SOURCE_DIR}/LICENSE=LICENSE.txt"
  "${PROJECT_SOURCE_DIR}/dist/debian/copyright=COPYRIGHT.txt"
  "${PROJECT_SOURCE_DIR}/dist/windows/NOTICES.txt=NOTICES.txt"
  # Debian's own copyright files of what the program carries: the MinGW-w64 runtime with
  # winpthreads, and GCC's libstdc++ and libgcc.
  "/usr/share/doc/mingw-w64-x86-64-dev/copyright=notices/mingw-w64.txt"
  "/usr/share/doc/gcc-mingw-w64-base/copyright=notices/gcc-runtime.txt")
add_custom_command(OUTPUT ${WXOWL_ZIP}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${WXOWL_WINDOWS_DIST}/${WXOWL_ZIP_NAME} -DZIP=${WXOWL_ZIP} -DDATE=${WXOWL_RELEASE_DATE}
          -DPROGRAM=$<TARGET_FILE:wx-owl> "-DTEXTS=${WXOWL_ZIP_TEXTS}" -P ${PROJECT_SOURCE_DIR}/cmake/make_zip.cmake
  DEPENDS wx-owl ${WXOWL_WINDOWS_DIST}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/dist/debian/copyright ${PROJECT_SOURCE_DIR}/dist/windows/NOTICES.txt
          ${PROJECT_SOURCE_DIR}/cmake/make_zip.cmake
  VERBATIM)
add_custom_target(wxowl_zip ALL DEPENDS ${WXOWL_ZIP})
