# What `cmake --install` puts in place, in the GNUInstallDirs folders: the two programs, their
# manual pages, the desktop entry with its icons, the AppStream metainfo, and the copyright
# file and changelog. Everything but the programs is made under dist/ in the build folder.
include(GNUInstallDirs)

include(cmake/release.cmake)
set(WXOWL_DIST ${PROJECT_BINARY_DIR}/dist)
set(WXOWL_DIST_FILES)

install(TARGETS wx-owl-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET wx-owl)
  install(TARGETS wx-owl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Manual pages and the changelog, compressed as Debian keeps them.
function(wxowl_gzipped template name destination)
  configure_file(${PROJECT_SOURCE_DIR}/${template} ${WXOWL_DIST}/${name} @ONLY)
  add_custom_command(OUTPUT ${WXOWL_DIST}/${name}.gz
    COMMAND gzip -9nkf ${WXOWL_DIST}/${name}
    DEPENDS ${WXOWL_DIST}/${name} VERBATIM)
  install(FILES ${WXOWL_DIST}/${name}.gz DESTINATION ${destination})
  set(WXOWL_DIST_FILES ${WXOWL_DIST_FILES} ${WXOWL_DIST}/${name}.gz PARENT_SCOPE)
endfunction()
set(CPACK_PACKAGE_CONTACT "${WXOWL_MAINTAINER}")
wxowl_gzipped(dist/wx-owl-capture.1.in wx-owl-capture.1 ${CMAKE_INSTALL_MANDIR}/man1)
wxowl_gzipped(dist/debian/changelog.in changelog ${CMAKE_INSTALL_DOCDIR})
install(FILES dist/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon's pictures, drawn from the show's picture at any size; the Windows build's icon file
# is packed from them (tools/build_windows.sh).
add_executable(wxowl_make_icon tools/make_icon.cpp)
target_compile_options(wxowl_make_icon PRIVATE ${WXOWL_WARNINGS})
target_link_libraries(wxowl_make_icon PRIVATE wxowl_display wxowl_os)
add_executable(wxowl_make_ico tools/make_ico.cpp)
target_compile_options(wxowl_make_ico PRIVATE ${WXOWL_WARNINGS})

# wx-owl's own, when it is built: its manual page, desktop entry, metainfo and icons.
if(TARGET wx-owl)
  wxowl_gzipped(dist/wx-owl.6.in wx-owl.6 ${CMAKE_INSTALL_MANDIR}/man6)
  configure_file(dist/wx-owl.desktop.in ${WXOWL_DIST}/${WXOWL_APP_ID}.desktop @ONLY)
  install(FILES ${WXOWL_DIST}/${WXOWL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(dist/wx-owl.metainfo.xml.in ${WXOWL_DIST}/${WXOWL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${WXOWL_DIST}/${WXOWL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icons: the owl's face from the show's picture, at the sizes desktops ask for.
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${WXOWL_DIST}/icons/${size}x${size}/${WXOWL_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${WXOWL_DIST}/icons/${size}x${size}
      COMMAND wxowl_make_icon ${PROJECT_SOURCE_DIR}/assets/picture.raw ${size} ${icon}
      DEPENDS wxowl_make_icon ${PROJECT_SOURCE_DIR}/assets/picture.raw VERBATIM)
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND WXOWL_DIST_FILES ${icon})
  endforeach()
endif()

add_custom_target(wxowl_dist ALL DEPENDS ${WXOWL_DIST_FILES})
