# Installs what the build and the tests need and configures a build folder.
# Sourced by ./run and ./test; safe to run again and again.

# The player, wx-owl, alone (./run).
WXOWL_PACKAGES_PLAYER="cmake g++ make pkg-config libpng-dev zlib1g-dev libsdl2-dev libx11-dev libxext-dev libchafa-dev libncurses-dev"
# The rest (./test): the test and benchmark libraries, the tools the tests drive (ffmpeg also
# makes the videos), the web host's (Emscripten builds it, node and Chromium test it), the
# Debian package's makers and checkers, LLVM's standard library for the headless run
# built a second way, and the Windows build's cross-compiler, its PNG header and Wine to run it.
WXOWL_PACKAGES_TEST="libgtest-dev libbenchmark-dev libfftw3-dev xvfb xauth tmux x11-apps x11-xkb-utils
  imagemagick xdotool ffmpeg emscripten nodejs chromium dpkg-dev file lintian desktop-file-utils appstream man-db
  libc++-dev libc++abi-dev g++-mingw-w64-x86-64-posix libstb-dev wine wine64"

# The packages of the list that are not installed yet.
wxowl_missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

wxowl_install() {
  local missing
  mapfile -t missing < <(wxowl_missing "$@")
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

# wxowl_configure DIR [CMAKE ARGS...]: the arguments count when the folder is new, and
# again whenever they are given.
wxowl_configure() {
  local dir="$1"; shift
  cmake -S "$WXOWL_ROOT" -B "$WXOWL_ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# wxowl_build DIR [CMAKE ARGS...]: configures and builds everything, -Werror on as for every test run.
wxowl_build() {
  local dir="$1"; shift
  wxowl_configure "$dir" -DBUILD_TESTING=ON -DWXOWL_WERROR=ON "$@" && cmake --build "$WXOWL_ROOT/$dir" -j "$(nproc)"
}
