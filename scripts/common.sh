# Shared by the build scripts: installs missing Debian packages and configures a build.
# Sourced, not run.

VESK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building, running and testing the program needs on a fresh Debian 12 machine.
VESK_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6svg6-dev qt6-qpa-plugins
    libgl-dev libgl1-mesa-dri libglx-mesa0 libegl1 libxkbcommon-dev
    libstb-dev libdeflate-dev
    xvfb xauth fonts-dejavu-core
    tar
    imagemagick python3-psd-tools
)

# Installs the named packages that are not installed yet; does nothing when all are there.
vesk_ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# vesk_configure <build dir> <build type> [extra cmake args...]
vesk_configure() {
    local dir="$1" type="$2"
    shift 2
    cmake -S "$VESK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
}

vesk_jobs() {
    nproc 2>/dev/null || echo 2
}
