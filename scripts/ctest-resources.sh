#!/usr/bin/env bash
# Writes the file of slots that CTest shares its tests out by
# (cmake/OrvelTesting.cmake): CPUS processor slots for the tests that compute,
# SCREENS slots for those that run on virtual X servers of their own.
#   scripts/ctest-resources.sh <file> <cpus> <screens>
set -euo pipefail
file=$1
cpus=$2
screens=$3
for n in "$cpus" "$screens"; do
  case $n in
    ''|*[!0-9]*|0) echo "ctest-resources: slot counts must be positive whole numbers" >&2; exit 2 ;;
  esac
done
cat >"$file.tmp" <<JSON
{
  "version": {"major": 1, "minor": 0},
  "local": [
    {
      "cpus": [{"id": "0", "slots": $cpus}],
      "screens": [{"id": "0", "slots": $screens}]
    }
  ]
}
JSON
mv -f "$file.tmp" "$file"
