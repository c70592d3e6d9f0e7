# The release: the version is project()'s; the date goes into the manual pages, the metainfo,
# the changelog and the Windows zip.
set(WXOWL_RELEASE_DATE 2026-12-22)
set(WXOWL_RELEASE_DATE_RFC2822 "Tue, 22 Dec 2026 12:00:00 +0000")
