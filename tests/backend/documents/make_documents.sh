#!/usr/bin/env bash
# Writes the lecture documents of the stand-in's import tests again: lecture.md through
# pandoc to Word, that Word file through LibreOffice to PDF, and outline.fodt (paragraph
# styles of its own with outline levels) through LibreOffice to Word.
#   tests/backend/documents/make_documents.sh   (needs pandoc and libreoffice-writer)
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"  # LibreOffice keeps a profile there
pandoc lecture.md -o lecture_pandoc.docx
soffice --headless --convert-to pdf --outdir "$work" lecture_pandoc.docx >/dev/null
mv "$work/lecture_pandoc.pdf" lecture_office.pdf
soffice --headless --convert-to docx:"MS Word 2007 XML" --outdir "$work" outline.fodt >/dev/null
mv "$work/outline.docx" outline_office.docx
