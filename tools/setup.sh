# Installs what the build and the tests need and configures a build folder.
# Sourced by ./run and ./test; safe to run again and again.

WXOWL_PACKAGES_BUILD="cmake g++ make pkg-config libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev libsdl2-dev libchafa-dev libfftw3-dev"
# The web host: Emscripten builds it, node and Chromium test it.
WXOWL_PACKAGES_TEST="xvfb xauth tmux x11-apps imagemagick xdotool emscripten nodejs chromium"

wxowl_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "wx-owl: need root or sudo to install ${missing[*]}" >&2; return 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 ||
    { $sudo apt-get update -q >&2 && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2; }
}

# wxowl_build DIR [CMAKE ARGS...]
wxowl_build() {
  local dir="$1"; shift
  cmake -S "$WXOWL_ROOT" -B "$WXOWL_ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "$WXOWL_ROOT/$dir" -j "$(nproc)"
}
