# The Windows programs' resources: the icon, the manifest and the version information. The
# icon is made from the show's picture by two small tools built for the build machine, which
# tools/build_windows.sh builds first and names in WXOWL_HOST_TOOLS.
set(WXOWL_HOST_TOOLS "" CACHE PATH "The folder of wxowl_make_icon and wxowl_make_ico built for the build machine")
foreach(tool wxowl_make_icon wxowl_make_ico)
  if(NOT EXISTS "${WXOWL_HOST_TOOLS}/${tool}")
    message(FATAL_ERROR "No ${tool} in WXOWL_HOST_TOOLS (${WXOWL_HOST_TOOLS}): build it for this machine first "
                        "(tools/build_windows.sh does)")
  endif()
endforeach()

set(WXOWL_WINDOWS_DIST ${PROJECT_BINARY_DIR}/dist)
set(WXOWL_ICO ${WXOWL_WINDOWS_DIST}/wx-owl.ico)
set(WXOWL_MANIFEST ${PROJECT_SOURCE_DIR}/dist/windows/program.manifest)
# The sizes Windows asks for at 100 to 200 percent: title bars, the taskbar, Explorer's views.
set(icons)
foreach(size 16 20 24 32 40 48 64 256)
  set(icon ${WXOWL_WINDOWS_DIST}/icon-${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${WXOWL_HOST_TOOLS}/wxowl_make_icon ${PROJECT_SOURCE_DIR}/assets/picture.raw ${size} ${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/picture.raw VERBATIM)
  list(APPEND icons ${icon})
endforeach()
add_custom_command(OUTPUT ${WXOWL_ICO}
  COMMAND ${WXOWL_HOST_TOOLS}/wxowl_make_ico ${WXOWL_ICO} ${icons}
  DEPENDS ${icons} VERBATIM)
add_custom_target(wxowl_icon DEPENDS ${WXOWL_ICO})

# Gives `target` its resources; `description` is what Explorer shows as the file's description.
function(wxowl_windows_resources target description)
  set(WXOWL_RC_NAME ${target})
  set(WXOWL_RC_DESCRIPTION "${description}")
  set(rc ${WXOWL_WINDOWS_DIST}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${WXOWL_ICO};${WXOWL_MANIFEST}")
  add_dependencies(${target} wxowl_icon)
endfunction()
