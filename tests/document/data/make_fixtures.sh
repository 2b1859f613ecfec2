#!/bin/sh
# Remakes the .docx teaching samples beside this script with pandoc and LibreOffice (Debian's
# pandoc and libreoffice-writer-nogui). The tests read the committed files; run this only to
# change them.
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pandoc lecture.md -o pandoc_lecture.docx
: > "$work/empty.md"
pandoc "$work/empty.md" -o pandoc_empty.docx
# LibreOffice embeds only pictures given inline.
sed "s|src=\"cell.png\"|src=\"data:image/png;base64,$(base64 -w0 cell.png)\"|" lecture.html > "$work/libreoffice_lecture.html"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to 'docx:MS Word 2007 XML' \
  --outdir . "$work/libreoffice_lecture.html"
