#!/usr/bin/env bash
# After a failed ctest run, repeats the telling lines of each failed test's output (failed checks,
# sanitizer reports, the validator's failures) so they stand at the very end of a long log, where
# a CI summary that keeps only the last lines still shows why the run failed.
#
#   print-failures.sh <ctest's Testing/Temporary folder>
set -u
dir=${1:?Testing/Temporary folder}
[ -s "$dir/LastTestsFailed.log" ] || exit 0

echo
echo "=== why each test failed (first telling lines of its output) ==="
while IFS= read -r entry; do
    name=${entry#*:}
    echo "--- $name"
    awk -v name="$name" '
        index($0, "Testing: " name) && substr($0, length($0) - length(name) + 1) == name { inside = 1; next }
        inside && /^Test (Passed|Failed)\./ { inside = 0 }
        inside' "$dir/LastTest.log" |
        grep -E -m 12 'Failure|FAILED|Failed|ERROR|Error|error:|Sanitizer|!!!|Assert|assert|[Tt]imeout|[Tt]imed out|Leak|SUMMARY|Expected|Which is|Value of' || true
done < "$dir/LastTestsFailed.log"
