# Who the project is, set at configure time by whoever builds and ships it. Nothing here is
# made up: where a setting is empty, the metainfo and the package leave out what it would say.
#   WXOWL_APP_ID      the desktop entry's, the icons' and the metainfo's reverse-DNS name; by
#                     default under ".local", a name nobody owns, until a distributor gives theirs
#   WXOWL_HOMEPAGE    the project's web page (metainfo, package); its docs/ gives the screenshots
#   WXOWL_SOURCE_URL  where its source can be browsed (metainfo)
#   WXOWL_MAINTAINER  "Name <address>" of the package; by default DEBFULLNAME and DEBEMAIL, as
#                     Debian's tools take them, else an address under ".invalid", which says so
set(WXOWL_APP_ID "local.wxowl.WxOwl" CACHE STRING "Reverse-DNS application id of the desktop entry, icons and metainfo")
set(WXOWL_HOMEPAGE "" CACHE STRING "The project's homepage (empty: none is said)")
set(WXOWL_SOURCE_URL "" CACHE STRING "Where the source can be browsed (empty: none is said)")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(wxowl_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(wxowl_default_maintainer "WX-OWL local build <nobody@wx-owl.invalid>")
endif()
set(WXOWL_MAINTAINER "${wxowl_default_maintainer}" CACHE STRING "The package's maintainer, Name <address>")
# The metainfo's optional lines, each there only when its setting is.
set(WXOWL_METAINFO_URLS "")
if(WXOWL_HOMEPAGE)
  string(APPEND WXOWL_METAINFO_URLS "  <url type=\"homepage\">${WXOWL_HOMEPAGE}</url>\n")
  string(REGEX REPLACE "/+$" "" wxowl_shots "${WXOWL_HOMEPAGE}")
  string(APPEND wxowl_shots "/docs/")
  set(WXOWL_METAINFO_SCREENSHOTS "  <screenshots>
    <screenshot type=\"default\">
      <caption>The green glow sweeping through the owl's face</caption>
      <image>${wxowl_shots}screenshot-glow.png</image>
    </screenshot>
    <screenshot>
      <caption>The credits flying in to their places in text mode</caption>
      <image>${wxowl_shots}screenshot-credits.png</image>
    </screenshot>
  </screenshots>
")
else()
  set(WXOWL_METAINFO_SCREENSHOTS "")
endif()
if(WXOWL_SOURCE_URL)
  string(APPEND WXOWL_METAINFO_URLS "  <url type=\"vcs-browser\">${WXOWL_SOURCE_URL}</url>\n")
endif()
