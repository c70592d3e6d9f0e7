# `cpack -G DEB` in the build folder makes a Debian package of what cmake/install.cmake
# installs, its Depends worked out by dpkg-shlibdeps from the libraries the programs use.
set(CPACK_PACKAGE_NAME wx-owl)
set(CPACK_PACKAGE_VENDOR "The WX-OWL developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Owl's Hollow advertisement, a 1990s DOS show of VGA palette cycling")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)  # "games" would want the programs in /usr/games
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(WXOWL_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WXOWL_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The videos (wx-owl-capture --video, the window's Ctrl+Alt+F5) are made by the ffmpeg program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
WX-OWL plays an advertisement for the bulletin-board system Owl's Hollow
as it ran on a PC with a VGA adapter and a PC speaker: an owl's face between
two lettered panels, animated by rewriting the colour registers only, then
text-mode credits that fly in letter by letter while the speaker chirps.
It plays in a window, or in a terminal. With /? it runs SKEW, a joke disk
utility. wx-owl-capture runs the same program headless on a virtual clock
and records its trace, screens, pictures and sound.")
include(CPack)
