# Shared by scripts/run and scripts/test: install what is missing, then
# configure and build incrementally. Source it; do not run it.

TESK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the tests and the programs need.
TESK_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-qpa-plugins libqt6printsupport6 qt6-svg-dev
  libgif-dev fonts-dejavu-core libsodium-dev libxml2-dev libzip-dev
  poppler-utils xdg-utils parallel
  lintian appstream desktop-file-utils
  python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest python3-matplotlib
)

tesk_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

tesk_install_packages() {
  local missing=()
  local p
  for p in "${TESK_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    tesk_sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive tesk_sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# tesk_build [build folder] [extra cmake arguments...]
tesk_build() {
  local dir=${1:-"$TESK_ROOT/build"}
  shift || true
  local gen=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    gen=(-G Ninja)
  fi
  cmake -S "$TESK_ROOT" -B "$dir" "${gen[@]}" "$@"
  cmake --build "$dir" -j "$(nproc)"
}
