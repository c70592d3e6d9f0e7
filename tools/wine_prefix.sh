# A Wine prefix made for one run of the Windows build's tests or benchmark; sourced.
#
#   wxowl_wine_start PREFIX WORK   makes the prefix anew, WORK a scratch folder of the caller's
#   wxowl_wine_stop                ends its Wine server and its desktop's X server
#
# Wine's desktop (its explorer.exe) lives on an X server of the run's own, from the prefix's
# making to the end; the programs' windows come and go on X servers of their own, which are
# as large (1024x768), since Wine takes the screen's size from the desktop's. One Wine server
# serves every program of the run, so that each starts at once. Wine's sound goes to ALSA's
# null device, so that the speaker has a device to play to.
wxowl_wine_start() {
  local prefix="$1" work="$2"
  export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
  # No menu entries or file associations outside the prefix, no offer to install Mono or Gecko.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
  printf '</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n' >"$work/asound.conf"
  export ALSA_CONFIG_PATH="$work/asound.conf"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
  WXOWL_WINE_XVFB=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "wine prefix: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -1 "$work/display")"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # The server first, so that the prefix is made with it.
  wineserver -p
  timeout 180 wineboot -i >"$work/wineboot.log" 2>&1 ||
    { cat "$work/wineboot.log" >&2; echo "wine prefix: wineboot failed" >&2; return 1; }
}

wxowl_wine_stop() {
  wineserver -k 2>/dev/null || true
  [ -n "${WXOWL_WINE_XVFB:-}" ] && kill "$WXOWL_WINE_XVFB" 2>/dev/null || true
}
