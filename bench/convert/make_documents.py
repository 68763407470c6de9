#!/usr/bin/env python3
"""Writes test documents for the conversion benchmark: a DOCX and a PDF with
the given number of pages of ordinary prose (headings, paragraphs, lists and
a table in the DOCX). Standard library only.

usage: make_documents.py OUT_DIR [PAGES]
       make_documents.py --pdf-lines OUT.pdf SIZE:TEXT [SIZE:TEXT ...]
"""
import os
import random
import sys
import zipfile

WORDS = ("the of and to in is was for on that with as by at from this be are "
         "report project budget review meeting quarter figure result method "
         "design system value number change process market growth customer "
         "second during between following however important general").split()


def sentence(rng, n):
    words = [rng.choice(WORDS) for _ in range(n)]
    return " ".join(words).capitalize() + "."


def paragraph(rng, sentences):
    return " ".join(sentence(rng, rng.randint(8, 16)) for _ in range(sentences))


# --- PDF --------------------------------------------------------------------

def pdf_escape(s):
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def write_pdf(path, pages):
    """pages: list of lists of (size, x, y, text)."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for runs in pages:
        content = "".join("BT /F1 %g Tf %g %g Td (%s) Tj ET\n" % (s, x, y, pdf_escape(t))
                          for s, x, y, t in runs).encode("latin-1")
        page_no = len(objects) + 1
        kids.append("%d 0 R" % page_no)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       "/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (page_no + 1))
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(pages))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, obj in enumerate(objects):
        offsets.append(len(out))
        body = obj if isinstance(obj, bytes) else obj.encode("latin-1")
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def wrap(text, width):
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word).strip()
    if line:
        lines.append(line)
    return lines


def prose_pdf(path, pages, rng):
    out = []
    for p in range(pages):
        y = 740
        runs = [(18, 72, y, "Section %d" % (p + 1))]
        y -= 30
        while y > 90:
            for line in wrap(paragraph(rng, 4), 90):
                if y <= 72:
                    break
                runs.append((11, 72, y, line))
                y -= 13
            y -= 10
        out.append(runs)
    write_pdf(path, out)


# --- DOCX -------------------------------------------------------------------

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')


def xml_escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def run(text, props=""):
    rpr = "<w:rPr>%s</w:rPr>" % props if props else ""
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, xml_escape(text))


def para(inner, ppr=""):
    return "<w:p>%s%s</w:p>" % ("<w:pPr>%s</w:pPr>" % ppr if ppr else "", inner)


def prose_docx(path, pages, rng):
    body = []
    for p in range(pages):
        body.append(para(run("Section %d" % (p + 1)), '<w:pStyle w:val="Heading1"/>'))
        for i in range(4):
            text = paragraph(rng, 5)
            half = len(text) // 2
            body.append(para(run(text[:half]) + run(text[half:half + 20], "<w:b/>") + run(text[half + 20:])))
            if i == 1:
                for _ in range(3):
                    body.append(para(run(sentence(rng, 8)),
                                     '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>'))
        rows = "".join("<w:tr>%s</w:tr>" % "".join(
            "<w:tc>%s</w:tc>" % para(run(rng.choice(WORDS))) for _ in range(3)) for _ in range(3))
        body.append("<w:tbl>%s</w:tbl>" % rows)
        body.append(para('<w:r><w:br w:type="page"/></w:r>'))
    document = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s</w:body></w:document>' % (W, "".join(body))
    numbering = ('<w:numbering %s><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>'
                 '<w:numFmt w:val="decimal"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/>'
                 '</w:num></w:numbering>') % W
    styles = ('<w:styles %s><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>'
              '</w:style></w:styles>') % W
    content_types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                     '<Default Extension="xml" ContentType="application/xml"/>'
                     '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                     '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
                     '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
                     '</Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            '</Relationships>')
    doc_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
                '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>'
                '</Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", content_types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
        z.writestr("word/document.xml", document)
        z.writestr("word/styles.xml", styles)
        z.writestr("word/numbering.xml", numbering)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--pdf-lines":
        runs, y = [], 720
        for item in sys.argv[3:]:
            size, text = item.split(":", 1)
            runs.append((float(size), 72, y, text))
            y -= 2 * float(size)
        write_pdf(sys.argv[2], [runs])
        return
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    os.makedirs(out, exist_ok=True)
    rng = random.Random(7)
    prose_docx(os.path.join(out, "doc.docx"), pages, rng)
    prose_pdf(os.path.join(out, "doc.pdf"), pages, rng)


if __name__ == "__main__":
    main()
