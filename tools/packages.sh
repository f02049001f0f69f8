# Debian packages the build, the tests and the viewer need, and a function that
# installs the missing ones. Sourced by test.sh and view.sh (bash).

packages=(g++ clang libclang-rt-14-dev cmake ninja-build ccache pkg-config googletest
  libgtest-dev libgmock-dev libbenchmark-dev wine64 libwine-dev wine64-tools xvfb xauth
  zlib1g-dev libjpeg-dev libpng-dev libtiff-dev libminizip-dev libfreetype-dev
  libmpeg2-4-dev fonts-dejavu-core python3 imagemagick tcl-dev netpbm libgif-dev)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
