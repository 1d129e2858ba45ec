#!/usr/bin/env bash
# Makes TARGET a JUCE tree unpacked from the source package in SOURCE_DIR (its one .dsc) with exactly the
# patches PATCH_DIR/*.patch applied in order. The tree records the checksums of the package and the patches
# that went in; while they match nothing is done, otherwise the tree is unpacked afresh, so a revised,
# added or removed patch never lands on top of an older set.
# Usage: scripts/juce-tree.sh SOURCE_DIR TARGET PATCH_DIR
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR TARGET PATCH_DIR" >&2; exit 2; }
source_dir=$(cd "$1" && pwd) target=${2%/} patch_dir=$(cd "$3" && pwd)
stamp="$target/.juce-patches"

shopt -s nullglob
dscs=("$source_dir"/*.dsc)
[ ${#dscs[@]} -eq 1 ] || { echo "juce-tree: expected one .dsc in $source_dir, found ${#dscs[@]}" >&2; exit 1; }
patches=("$patch_dir"/*.patch)

# What the tree is made of: the source package, then each patch in the order it is applied.
wanted=$( (cd "$source_dir" && sha256sum -- "${dscs[0]##*/}"; cd "$patch_dir" && for p in "${patches[@]}"; do sha256sum -- "${p##*/}"; done) )
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

fresh="$target.fresh"
rm -rf "$fresh"
dpkg-source -x "${dscs[0]}" "$fresh" >/dev/null
for fix in "${patches[@]}"; do
  patch -d "$fresh" -p1 -f -s < "$fix" || { echo "juce-tree: $fix does not apply to ${dscs[0]}" >&2; rm -rf "$fresh"; exit 1; }
done
printf '%s\n' "$wanted" > "$fresh/.juce-patches"
rm -rf "$target"
mv "$fresh" "$target"
echo "juce-tree: unpacked $target from ${dscs[0]##*/} with ${#patches[@]} patch(es)"
