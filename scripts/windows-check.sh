#!/usr/bin/env bash
# Checks that the Windows programs, run under wine, give byte for byte what
# the Linux ones give: --version, --help, a DOCX converted by
# "vok --convert .docx", and two PDFs (pages of prose with headings, and a
# password-protected one opened with its password) by "vok --convert .pdf".
# Needs the default and windows builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
linux=build/default/src/vok/vok
windows=build/windows/src/vok/vok.exe
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A small document: a heading, a paragraph with bold text and a list item.
python3 - "$work/doc.docx" <<'PY'
import sys, zipfile
parts = {
  "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
  "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
  "word/document.xml": '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Report – ü</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">Plain and </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:t xml:space="preserve"> text.</w:t></w:r></w:p><w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>An item</w:t></w:r></w:p></w:body></w:document>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), text.encode())
PY
{ printf '\0\0\0\0'; cat "$work/doc.docx"; } >"$work/frame"
python3 bench/convert/make_documents.py "$work/prose" 3
{ printf '\0\0\0\0'; cat "$work/prose/doc.pdf"; } >"$work/prose.frame"
{ printf '\0\0\0\6secret'; cat tests/fixtures/convert/encrypted.pdf; } >"$work/locked.frame"

status=0
check() {  # name, arguments... (standard input from $work/in)
  local name="$1"
  shift
  local lrc=0 wrc=0
  "$linux" "$@" <"$work/in" >"$work/linux.out" 2>"$work/linux.err" || lrc=$?
  scripts/wine.sh "$windows" "$@" <"$work/in" >"$work/windows.out" 2>"$work/windows.err" || wrc=$?
  if [ "$lrc" != "$wrc" ] || ! cmp -s "$work/linux.out" "$work/windows.out"; then
    echo "windows-check: $name differs (exit $lrc on Linux, $wrc under wine)" >&2
    diff <(od -c "$work/linux.out") <(od -c "$work/windows.out") | head -20 >&2 || true
    head -5 "$work/windows.err" >&2
    status=1
  else
    echo "windows-check: $name: same $(wc -c <"$work/linux.out") bytes, exit $lrc"
  fi
}
: >"$work/in"
check "--version" --version
check "--help" --help
cp "$work/frame" "$work/in"
check "--convert .docx" --convert .docx
cp "$work/prose.frame" "$work/in"
check "--convert .pdf" --convert .pdf
cp "$work/locked.frame" "$work/in"
check "--convert .pdf (with its password)" --convert .pdf
exit $status
