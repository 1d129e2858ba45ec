#!/usr/bin/env bash
# Runs Steinberg's VST3 validator on a bundle and passes when every test passed except exactly one:
# "Scan Programs" reporting "Program 000: has no name" (the processor's single program has an empty name).
# Usage: run_validator.sh VALIDATOR BUNDLE.vst3 [validator options, e.g. -e]
set -uo pipefail
validator=$1 bundle=$2
shift 2
[ -x "$validator" ] || { echo "no validator at $validator: run scripts/setup.sh" >&2; exit 1; }
[ -d "$bundle" ] || { echo "no bundle folder at $bundle" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$validator" "$@" "$bundle" >"$log" 2>&1
status=$?

# A test's output starts with "[name]" or "[name: description]" and ends with "[Succeeded]" or
# "[XXXXXXX Failed]"; "ERROR: ..." lines carry the reasons. The run ends with "Result: P tests passed, F tests failed".
awk -v status="$status" '
  /^\[Succeeded\]$/       { next }
  /^\[XXXXXXX Failed\]$/  { failed[++nfailed] = current; next }
  /^\[.*\]$/              { current = substr($0, 2, length($0) - 2); sub(/: .*/, "", current); next }
  /^ERROR: /              { errors[++nerrors] = $0; next }
  /^Failed to teardown/   { teardown++ }
  /^Result: [0-9]+ tests passed, [0-9]+ tests failed$/ { result = 1; passed = $2; failcount = $5 }
  END {
    known_test = "Scan Programs"
    known_error = "ERROR: Programlist 000->Program 000: has no name!!!"
    ok = result && passed > 0 && failcount == 1 && nfailed == 1 && failed[1] == known_test \
         && nerrors == 1 && errors[1] == known_error && !teardown && (status == 0 || status == 255)
    if (!result) print "validator did not finish (exit status " status ")"
    else print "validator: " passed " passed, " failcount " failed (exit status " status ")"
    for (i = 1; i <= nfailed; i++) print "  failed: " failed[i]
    for (i = 1; i <= nerrors; i++) print "  " errors[i]
    if (teardown) print "  a test failed to tear down"
    if (!ok) { print "FAIL: only \"" known_test "\" with \"" known_error "\" is accepted"; exit 1 }
    print "only the accepted failure: " known_test
  }' "$log"
verdict=$?
# The full log is long; show it only when something else failed (ctest --output-on-failure prints it).
[ $verdict -eq 0 ] || cat "$log"
exit $verdict
