#!/bin/sh
# Checks the printed user manual: a real PDF of several A4 pages whose text layer carries the
# chapters in Japanese, with the screenshots in it. Usage: check-manual-pdf.sh PDF MIN_PAGES
set -eu
pdf=$1
min_pages=$2
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

[ -s "$pdf" ] || { echo "FAIL: $pdf is missing or empty"; exit 1; }
[ "$(head -c 5 "$pdf")" = "%PDF-" ] || fail "$pdf does not start with %PDF-"

info=$(pdfinfo "$pdf")
pages=$(printf '%s\n' "$info" | sed -n 's/^Pages: *//p')
[ "${pages:-0}" -ge "$min_pages" ] || fail "only ${pages:-0} pages, expected at least $min_pages"
printf '%s\n' "$info" | grep -q '^Page size:.*(A4)' || fail "pages are not A4"
printf '%s\n' "$info" | grep -q '^Title: *クロックログ' || fail "the document title is not the manual's"

text=$(pdftotext -enc UTF-8 "$pdf" -)
for heading in はじめに 打刻 クロックログの修正 社員 自社情報 出力 バックアップと復元 環境設定 \
    ネットワークでの利用 コマンドライン 名前付きパイプ CLOCKLOG-account.conf; do
    printf '%s\n' "$text" | grep -q "$heading" || fail "text '$heading' not found"
done
# Page numbers are printed in the footer of every page but the cover.
printf '%s\n' "$text" | grep -q -- "- $pages -" || fail "no page number on the last page"

# Every face in it is IPA's: none that fontconfig chose for the locale of whoever built it.
fonts=$(pdffonts "$pdf" | tail -n +3 | awk '{ print $1 }' | sed 's/^[A-Z]\{6\}+//' | sort -u)
printf '%s\n' "$fonts" | grep -qx IPAPGothic || fail "the body font IPAPGothic is not in the PDF"
others=$(printf '%s\n' "$fonts" | grep -vx 'IPAP\{0,1\}Gothic' || true)
[ -z "$others" ] || fail "fonts other than IPA Gothic in the PDF: $(echo $others)"

images=$(pdfimages -list "$pdf" | tail -n +3 | wc -l)
[ "$images" -ge 10 ] || fail "only $images pictures in the PDF"

[ "$failed" -eq 0 ] || exit 1
echo "manual: $pages pages, $images pictures"
