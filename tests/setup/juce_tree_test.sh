#!/usr/bin/env bash
# The JUCE tree step of setup (scripts/juce-tree.sh) and the configure-time refusal of an unpatched tree
# (cmake/JucePatches.cmake), on a tiny source package made here: the tree ends with exactly the patch set
# of the checkout whatever an earlier set left in it, a second run changes nothing, and a tree lacking a
# patch is refused with the patch's name.
# Usage: juce_tree_test.sh SOURCE_ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passes=0 failures=0
check() {   # what, then a command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# A source package of one text file, in Debian's own format.
pkg="$work/fake-1.0"
mkdir -p "$pkg/modules" "$pkg/debian/source"
printf 'alpha\nbeta\ngamma\ndelta\n' > "$pkg/modules/core.txt"
echo '3.0 (native)' > "$pkg/debian/source/format"
printf 'Source: fake\nMaintainer: Test <test@localhost>\n\nPackage: fake\nArchitecture: all\nDescription: test\n test\n' > "$pkg/debian/control"
printf 'fake (1.0) unstable; urgency=low\n\n  * Test.\n\n -- Test <test@localhost>  Mon, 01 Jan 2024 00:00:00 +0000\n' > "$pkg/debian/changelog"
mkdir -p "$work/src"
(cd "$work/src" && dpkg-source -b "$pkg" >/dev/null 2>&1)

# A patch that turns line WORD into NEW.
make_patch() {   # file word new
  printf -- '--- a/modules/core.txt\n+++ b/modules/core.txt\n' > "$1"
  diff -U0 "$pkg/modules/core.txt" <(sed "s/^$2\$/$3/" "$pkg/modules/core.txt") | tail -n +3 >> "$1" || true
}
patches="$work/patches"
tree="$work/juce"
mkdir -p "$patches"
make_patch "$patches/a-first.patch" alpha ALPHA
make_patch "$patches/b-second.patch" gamma GAMMA
run() { bash "$root/scripts/juce-tree.sh" "$work/src" "$tree" "$patches" 2>>"$work/unpack.log"; }
content() { tr '\n' ' ' < "$tree/modules/core.txt"; }
refused() { ! cmake -DJUCE_DIR="$tree" -DPATCH_DIR="$patches" -P "$root/cmake/JucePatches.cmake" > "$work/refusal" 2>&1; }
accepted() { ! refused; }

run >/dev/null
check "a fresh tree carries every patch" test "$(content)" = "ALPHA beta GAMMA delta "
check "configure accepts the patched tree" cmake -DJUCE_DIR="$tree" -DPATCH_DIR="$patches" -P "$root/cmake/JucePatches.cmake"
touch "$tree/left-alone"
check "a second run does nothing" test -z "$(run)" -a -e "$tree/left-alone"

# Each change of the set, as a pull of a later revision would bring it:
# [what, change, configure before setup (an extra mend in the tree goes unseen), content after setup]
CASES=(
  "a revised patch|make_patch $patches/b-second.patch gamma Gamma2|refused|ALPHA beta Gamma2 delta "
  "an added patch|make_patch $patches/c-third.patch delta DELTA|refused|ALPHA beta Gamma2 DELTA "
  "a removed patch|rm $patches/a-first.patch|accepted|alpha beta Gamma2 DELTA "
)
for case in "${CASES[@]}"; do
  IFS='|' read -r what change before expected <<<"$case"
  eval "$change"
  check "$what: configure before setup: $before" "$before"
  run >/dev/null
  check "$what: the tree carries exactly the new set" test "$(content)" = "$expected"
  check "$what: a second run does nothing" test -z "$(run)"
done

# A tree set up before the set was recorded (stamp missing) is unpacked afresh.
rm "$tree/.juce-patches"
printf 'stale\n' > "$tree/modules/core.txt"
run >/dev/null
check "a tree without a record of its patches is unpacked afresh" test "$(content)" = "alpha beta Gamma2 DELTA "

# A patch that edits the line an earlier one wrote: the patched tree is still accepted.
printf -- '--- a/modules/core.txt\n+++ b/modules/core.txt\n@@ -4 +4 @@\n-DELTA\n+DELTA2\n' > "$patches/c-third2.patch"
run >/dev/null
check "a patch on top of another applies in order" test "$(content)" = "alpha beta Gamma2 DELTA2 "
check "a patch on top of another: configure accepts the tree" accepted

# The refusal names the missing patch and the ways to a patched tree.
make_patch "$patches/d-fourth.patch" beta BETA
refused
check "the refusal names the missing patch" grep -q 'lacks the project.s patch d-fourth.patch' <(tr -s '\n ' ' ' < "$work/refusal")
check "the refusal names the ways to a patched tree" grep -q 'scripts/setup.sh.*scripts/juce-patches/\*\.patch' <(tr -s '\n ' ' ' < "$work/refusal")

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
