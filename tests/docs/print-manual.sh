#!/bin/sh
# Prints the manual again with the build's tool in this test's locale, to a PDF of its own, and
# checks it as the build's copy is checked. The build prints in the locale of whoever builds;
# this holds it to a Japanese desktop's whatever that was.
# Usage: print-manual.sh TOOL MARKDOWN PDF MIN_PAGES
set -eu
tool=$1
markdown=$2
pdf=$3
min_pages=$4
here=$(dirname "$0")

# A locale that was never generated falls back to C and would test nothing.
wanted=$(printf '%s' "${LANG:?LANG is not set}" | sed 's/UTF-8$/utf8/')
locale -a | grep -qx "$wanted" || { echo "FAIL: the locale $LANG is not generated"; exit 1; }

rm -f "$pdf"
QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME='' "$tool" "$markdown" "$pdf" || {
    echo "FAIL: the manual does not print under LANG=$LANG"
    exit 1
}
exec sh "$here/check-manual-pdf.sh" "$pdf" "$min_pages"
