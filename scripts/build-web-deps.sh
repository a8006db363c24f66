#!/usr/bin/env bash
# Builds the web build's libraries (SDL2, FreeType, SDL2_ttf, SDL2_image, SDL2_mixer, pugixml)
# with Emscripten from Debian's own source packages, fetched through apt with a private deb-src
# list (the machine's apt configuration is left alone). The result goes into a cache folder
# outside the repository, keyed by the source versions, the emcc version and this script, so a
# second run only checks the key. Prints the prefix on the last line of stdout.
#
#   JADE_WEB_CACHE   the cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/jade-mahjong/web-deps)
#   JADE_WEB_JOBS    parallel jobs (default: the number of cores, at most 4)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache_root=${JADE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/jade-mahjong/web-deps}
jobs=${JADE_WEB_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}
packages=(libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer pugixml)
export NODE_PATH=/usr/share/nodejs   # emcc's JavaScript passes need Debian's acorn
log() { echo "web-deps: $*" >&2; }

command -v emcc >/dev/null || { log "emcc is missing: run scripts/setup.sh"; exit 1; }
mkdir -p "$cache_root"

# apt state of our own: the deb-src list points at the machine's Debian mirror.
apt_dir="$cache_root/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
mirror=$(grep -rhoE 'https?://[^ ]*/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null \
  | head -n1 | tr -d ' ' || true)
mirror=${mirror:-http://deb.debian.org/debian}
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
  > "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
  -o Debug::NoLocking=1 -q)
# Refresh the index once a day at most; a cached build needs no network at all.
if [[ -z $(find "$apt_dir/lists" -name '*Sources*' -mtime -1 2>/dev/null | head -n1) ]]; then
  apt-get "${apt_opts[@]}" update >&2 || [[ -n $(find "$apt_dir/lists" -name '*Sources*' | head -n1) ]]
fi
versions=()
for p in "${packages[@]}"; do
  v=$(apt-cache "${apt_opts[@]}" showsrc "$p" | sed -n 's/^Version: //p' | sort -V | tail -n1)
  [[ -n "$v" ]] || { log "no source package $p"; exit 1; }
  versions+=("$p=$v")
done
emcc_version=$(emcc -dumpversion)
key=$( (printf '%s\n' "${versions[@]}" "emcc=$emcc_version"; cat "${BASH_SOURCE[0]}") | sha256sum | cut -c1-16)
prefix="$cache_root/$key"
if [[ -f "$prefix/.complete" ]]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi

log "building into $prefix (${versions[*]}, emcc $emcc_version, $jobs jobs)"
work="$cache_root/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
start=$SECONDS

fetch() { # package -> prints the unpacked source folder
  local p=$1 dir="$work/src-$1"
  mkdir -p "$dir"
  (cd "$dir" && apt-get "${apt_opts[@]}" source --download-only "$p" >&2 \
    && dpkg-source --no-check -x ./*.dsc "$dir/tree" >&2)
  echo "$dir/tree"
}

cmake_build() { # name source-folder cmake-args...
  local name=$1 src=$2; shift 2
  local b="$work/build-$name" t=$SECONDS
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name-configure.log" 2>&1 \
    || { tail -n 40 "$work/$name-configure.log" >&2; exit 1; }
  cmake --build "$b" -j "$jobs" >"$work/$name-build.log" 2>&1 \
    || { tail -n 40 "$work/$name-build.log" >&2; exit 1; }
  cmake --install "$b" >"$work/$name-install.log" 2>&1
  log "$name built in $((SECONDS - t)) s"
}

for p in "${packages[@]}"; do declare "src_${p//-/_}=$(fetch "$p")"; done

cmake_build sdl2 "$src_libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_build freetype "$src_freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_build sdl2_ttf "$src_libsdl2_ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
cmake_build sdl2_image "$src_libsdl2_image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SAMPLES=OFF
cmake_build sdl2_mixer "$src_libsdl2_mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_VORBIS=STB
cmake_build pugixml "$src_pugixml" -DPUGIXML_BUILD_TESTS=OFF

printf '%s\n' "${versions[@]}" "emcc=$emcc_version" > "$prefix/versions.txt"
touch "$prefix/.complete"
rm -rf "$work"
log "done in $((SECONDS - start)) s"
echo "$prefix"
