#!/usr/bin/env bash
# Whole-program conversion timing: a 100-page DOCX and a 100-page PDF through
# `vok --convert` (child start included, exactly as the editor runs it),
# against `pandoc -t markdown` on the same DOCX and `pdftotext` on the same PDF
# in the same run. Prints the median of RUNS runs of each and the ratios.
#
# usage: bench/convert/run.sh [VOK_BINARY] [RUNS] [PAGES]
# needs: python3; pandoc and pdftotext (poppler-utils) for the comparison.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
vok="${1:-$here/../../build/default/src/vok/vok}"
runs="${2:-11}"
pages="${3:-100}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_documents.py" "$work" "$pages"
for f in docx pdf; do
  # The frame: a zero password length, then the document.
  { printf '\0\0\0\0'; cat "$work/doc.$f"; } >"$work/frame.$f"
done

# Median wall time in milliseconds of running "$@" RUNS times.
median_ms() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

vok_docx() { env -i "$vok" --convert .docx <"$work/frame.docx"; }
vok_pdf() { env -i "$vok" --convert .pdf <"$work/frame.pdf"; }
pandoc_docx() { pandoc -t markdown "$work/doc.docx"; }
pdftotext_pdf() { pdftotext "$work/doc.pdf" -; }

# Sanity: both converters produce text.
[ "$(vok_docx | wc -c)" -gt 1000 ] || { echo "vok produced no DOCX text" >&2; exit 1; }
[ "$(vok_pdf | wc -c)" -gt 1000 ] || { echo "vok produced no PDF text" >&2; exit 1; }

echo "documents: $pages pages; DOCX $(stat -c %s "$work/doc.docx") bytes, PDF $(stat -c %s "$work/doc.pdf") bytes; median of $runs runs"
vd=$(median_ms vok_docx)
echo "vok --convert .docx   ${vd} ms"
vp=$(median_ms vok_pdf)
echo "vok --convert .pdf    ${vp} ms"
if command -v pandoc >/dev/null; then
  pd=$(median_ms pandoc_docx)
  echo "pandoc -t markdown    ${pd} ms   (vok/pandoc = $(awk -v a="$vd" -v b="$pd" 'BEGIN {printf "%.3f", a/b}'))"
else
  echo "pandoc not installed; DOCX comparison skipped"
fi
if command -v pdftotext >/dev/null; then
  pt=$(median_ms pdftotext_pdf)
  echo "pdftotext             ${pt} ms   (vok/pdftotext = $(awk -v a="$vp" -v b="$pt" 'BEGIN {printf "%.3f", a/b}'))"
else
  echo "pdftotext not installed; PDF comparison skipped"
fi
