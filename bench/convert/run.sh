#!/usr/bin/env bash
# Whole-program conversion timing: a 100-page DOCX and a 100-page PDF through
# `vok --convert` (child start included, exactly as the editor runs it),
# against `pandoc -t markdown` on the same DOCX and `pdftotext` on the same PDF
# in the same run. The four commands take turns in every round, so a busy
# machine slows them alike; medians of wall time and of CPU time (user +
# system, which a loaded machine disturbs less) are printed with the ratios.
#
# A second vok (BASELINE_VOK, such as a build of an earlier commit with its
# vok-convert beside it) joins the same rounds, and its ratios are printed too.
#
# usage: bench/convert/run.sh [VOK_BINARY] [ROUNDS] [PAGES] [BASELINE_VOK]
# needs: python3; pandoc and pdftotext (poppler-utils) for the comparison.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
vok="${1:-$here/../../build/default/src/vok/vok}"
rounds="${2:-11}"
pages="${3:-100}"
baseline="${4:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_documents.py" "$work" "$pages"
for f in docx pdf; do
  # The frame: a zero password length, then the document.
  { printf '\0\0\0\0'; cat "$work/doc.$f"; } >"$work/frame.$f"
done
echo "documents: $pages pages; DOCX $(stat -c %s "$work/doc.docx") bytes, PDF $(stat -c %s "$work/doc.pdf") bytes; $rounds rounds"
python3 "$here/compare.py" "$vok" "$work" "$rounds" ${baseline:+"$baseline"}
