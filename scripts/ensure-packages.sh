#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, when any is missing.
# What is missing is decided by what the build itself finds: a probe project configures the same
# dependency file as the build, and the tools that the tests call are looked up. Package names
# only say what to install.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools libqt6uitools6
    qt6-translations-l10n
    libsqlite3-dev libcurl4-openssl-dev libpcre2-dev libicu-dev libsodium-dev
    googletest libgtest-dev
    poppler-utils fonts-wqy-microhei fonts-wqy-zenhei adwaita-icon-theme
    xvfb openbox xdotool x11-utils x11-xserver-utils imagemagick python3 iproute2 util-linux
)
tools=(g++ cmake ninja pkg-config pdftotext
    Xvfb openbox xdotool xwininfo xprop xmodmap import python3 ip unshare)
files=(/usr/share/fonts/truetype/wqy/wqy-microhei.ttc /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
    /usr/share/icons/Adwaita/index.theme
    /usr/share/qt6/translations/qtbase_zh_CN.qm)

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir" "$probe_dir.log"' EXIT

ready() {
    local tool file
    for tool in "${tools[@]}"; do command -v "$tool" >/dev/null || { echo "missing: $tool"; return 1; }; done
    for file in "${files[@]}"; do [ -e "$file" ] || { echo "missing: $file"; return 1; }; done
    rm -rf "$probe_dir"/*
    cmake -S scripts/probe -B "$probe_dir" -G Ninja >"$probe_dir.log" 2>&1 || {
        grep -E "Could not find|not found|No package|Error" "$probe_dir.log" | head -5
        return 1
    }
}

if ready >/dev/null 2>&1; then
    exit 0
fi

echo "Some of what the build needs is missing; installing the packages."
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${packages[@]}" >/dev/null

if ! ready; then
    echo "The build still lacks what is named above after installing the packages:" >&2
    cat "$probe_dir.log" >&2
    exit 1
fi
