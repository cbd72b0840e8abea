# Shared by scripts/run and scripts/test: where the project is and how to
# configure a build directory.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

configure() {
    local dir="$1"
    shift
    cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
}
