# Shared by the build scripts: installs missing Debian packages and configures a build.
# Sourced, not run.

VESK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building, running and testing the program needs on a fresh Debian 12 machine.
VESK_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev qt6-qpa-plugins
    libgl-dev libgl1-mesa-dri libglx-mesa0 libegl1 libxkbcommon-dev
    libstb-dev libdeflate-dev zlib1g-dev libpixman-1-dev
    xvfb xauth fonts-dejavu-core
    tar xz-utils ffmpeg openssl imagemagick qt6-image-formats-plugins python3-psd-tools
    zip unzip libarchive-tools ccache abr2gbr
)

# Installs the named packages that are not installed yet. The check reads only the local package
# database (no network, no root); apt is touched only when something is missing. Without root and
# without sudo it names what is missing and the command that installs it, and fails.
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
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Vesk Paint needs these Debian packages, which are not installed: ${missing[*]}" >&2
            echo "Install them as root with:" >&2
            echo "    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
            return 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# vesk_configure <build dir> <build type> [extra cmake args...]
vesk_configure() {
    local dir="$1" type="$2"
    shift 2
    # ccache keeps rebuilds of a fresh clone short; base_dir lets two work trees share hits.
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$VESK_ROOT")}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
        # Compiles that read a precompiled header are cached only with these: the header is
        # made moments before its users, and it was built with other definitions than theirs.
        export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$VESK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
}

# Build and test parallelism: every core unless VESK_JOBS says otherwise (a shared machine).
vesk_jobs() {
    if [ -n "${VESK_JOBS:-}" ]; then
        echo "$VESK_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}

# Starts a virtual X display (Mesa's llvmpipe gives it an OpenGL 4.5 context) on the first free
# number from $1 to $2 when no DISPLAY is set, and stops it when the script exits.
vesk_xvfb_pid=""
vesk_stop_xvfb() {
    if [ -n "$vesk_xvfb_pid" ]; then
        kill "$vesk_xvfb_pid" 2>/dev/null || true
        wait "$vesk_xvfb_pid" 2>/dev/null || true
    fi
}
vesk_start_xvfb() {
    trap vesk_stop_xvfb EXIT
    [ -z "${DISPLAY:-}" ] || return 0
    local n
    for n in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
            Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
            vesk_xvfb_pid=$!
            export DISPLAY=":$n"
            break
        fi
    done
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break
        sleep 0.1
    done
}
