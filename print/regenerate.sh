#!/bin/sh
# Regenerates the card sheet template clocklog.xls from its editable source clocklog.fods.
# Needs LibreOffice Calc (Debian: libreoffice-calc-nogui). Commit both files afterwards; the
# build and the tests use the committed .xls and never need LibreOffice.
#
#   print/regenerate.sh [source.fods ...]     (default: clocklog.fods beside this script)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
if ! command -v soffice >/dev/null 2>&1; then
    echo "soffice not found: install libreoffice-calc-nogui" >&2
    exit 1
fi
[ "$#" -gt 0 ] || set -- "$here/clocklog.fods"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
for source in "$@"; do
    dir=$(cd "$(dirname "$source")" && pwd)
    name=$(basename "$source" .fods)
    # A private profile keeps the user's LibreOffice settings out of the conversion.
    soffice -env:UserInstallation="file://$work/profile" --headless \
        --convert-to 'xls:MS Excel 97' --outdir "$work" "$dir/$name.fods" >/dev/null 2>&1
    if [ ! -s "$work/$name.xls" ]; then
        echo "conversion of $source failed" >&2
        exit 1
    fi
    mv "$work/$name.xls" "$dir/$name.xls"
    echo "wrote $dir/$name.xls"
done
