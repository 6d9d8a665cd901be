#!/bin/bash
# Walks through the real program as a new user would, on a virtual X display with a window
# manager, by the keyboard alone: every window the menus reach is opened and closed again, an
# employee is registered, punches in and out, and the program is ended from its menu. Then it
# checks what only real window layout shows: the card sheet's columns filling the window at
# its normal size and maximised, and its saved columns, the file dialogs' start folder, the
# main window active again after a backup and a restore, the titles the window manager
# received, the borders of the fixed dialogs, and that the program ended by itself.
# Screenshots of each step stay in the artefact folder.
#
# walk.sh <clocklog program> <artefact folder>
set -u
program=$1
artefacts=$2
mkdir -p "$artefacts"
rm -f "$artefacts"/walk-*.png "$artefacts"/walk.log

work=$(mktemp -d)
log="$artefacts/walk.log"
step=0
app_pid=""
xvfb_pid=""
wm_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

say() { echo "$*" | tee -a "$log" >&2; }
# Counted in a file: many checks run inside $(...), where a variable would not come back.
fail() { say "FAIL: $*"; echo x >>"$work/failures"; }

# A private display, its number chosen by the server, so that runs side by side never meet.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 ${WALK_SCREEN:-1366x768}x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { say "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/fblock"
chmod 700 "$XDG_RUNTIME_DIR"
# The walk's database is its own; its lock folder too, so that other Firebird users of this
# machine neither wait for it nor make it wait.
export FIREBIRD_LOCK="$work/fblock"
unset FIREBIRD QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME SESSION_MANAGER
# The caller's locale (ctest gives the users' Japanese one); C.UTF-8 when there is none.
export LANG="${LANG:-C.UTF-8}"


openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

shot() {
    step=$((step + 1))
    import -window root "$(printf '%s/walk-%02d-%s.png' "$artefacts" "$step" "$1")" 2>/dev/null
}

# The visible window whose title is exactly the text; waits up to 20 s.
find_window() {
    local id
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            if [ "$(title_of "$id")" = "$1" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

title_of() {
    xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# Waits for a window by its exact title and records what the window manager got.
expect() {
    local id
    if ! id=$(find_window "$1"); then
        fail "no window titled \"$1\""
        say "  windows: $(for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do printf '[%s] ' "$(title_of "$w")"; done)"
        shot "missing"
        return 1
    fi
    say "window \"$1\""
    # Keys go to the focused window: wait until the window manager has given it the focus.
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] && break
        sleep 0.1
    done
    sleep 0.2
    echo "$id"
}

gone() {
    for _ in $(seq 200); do
        find_window_now "$1" || return 0
        sleep 0.1
    done
    fail "window \"$1\" did not close"
}

find_window_now() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$(title_of "$id")" = "$1" ] && return 0
    done
    return 1
}

# A dialog with a fixed border asks for no minimise or maximise, and cannot be resized.
fixed_border() {
    local id=$1 name=$2 hints functions decorations actions
    hints=$(xprop -id "$id" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= //p')
    functions=$(echo "$hints" | cut -d, -f2 | tr -d ' ')
    decorations=$(echo "$hints" | cut -d, -f3 | tr -d ' ')
    if [ -z "$functions" ] || [ $((functions & 0x18)) -ne 0 ] || [ $((decorations & 0x60)) -ne 0 ]; then
        fail "$name asks for minimise or maximise (_MOTIF_WM_HINTS $hints)"
    fi
    actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)
    if echo "$actions" | grep -q -e _NET_WM_ACTION_MAXIMIZE -e _NET_WM_ACTION_RESIZE; then
        fail "$name can be resized or maximised: $actions"
    fi
}

key() { xdotool key --delay 60 "$@"; sleep 0.25; }

# The grid's columns fill the card sheet: the magenta title row reaches from the window's
# left edge to its vertical scroll bar, whatever the window's width.
grid_fills() {
    local id=$1 name=$2 box x w wx ww
    shot "$name"
    box=$(import -window root png:- 2>/dev/null |
        convert png:- -fill black +opaque "#FF00FF" -fill white -opaque "#FF00FF" -trim info:- 2>/dev/null |
        awk '{ print $3, $4 }')
    eval "$(xdotool getwindowgeometry --shell "$id")"
    wx=$X
    ww=$WIDTH
    # info: gives the trimmed size, then the page geometry with the trimmed area's offset.
    w=$(echo "$box" | sed -n 's/^\([0-9]*\)x[0-9]* .*/\1/p')
    x=$(echo "$box" | sed -n 's/^[0-9]*x[0-9]* [0-9]*x[0-9]*+\([0-9]*\)+.*/\1/p')
    say "title row $box in a window $ww wide at $wx ($name)"
    if [ -z "$w" ] || [ $((x - wx)) -gt 12 ] || [ $((wx + ww - x - w)) -gt 40 ]; then
        fail "the card sheet's columns do not fill the window ($name: title row ${box:-missing}, window ${ww} wide at $wx)"
    fi
}

# A message box of the program: titled as the main window is while no child window is open,
# so it is told from it by its id.
expect_box() {
    local id
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            if [ "$id" != "$main" ] && [ "$(title_of "$id")" = "クロックログ" ]; then
                for _ in $(seq 50); do
                    [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] && break
                    sleep 0.1
                done
                sleep 0.2
                say "message box after $1"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "no message box after $1"
    shot "missing-box"
    return 1
}

# The main window is the active one again: the menus' keys reach it.
main_active() {
    local now
    for _ in $(seq 30); do
        now=$(xdotool getactivewindow 2>/dev/null)
        [ "$now" = "$main" ] && return 0
        sleep 0.1
    done
    fail "the main window is not active after $1 (active: \"$(title_of "$now")\")"
}
typed() { xdotool type --delay 40 "$1"; sleep 0.2; }

# Opens the n-th entry (0-based) of a menu of the menu bar.
menu() {
    key "alt+$1"
    local i
    for ((i = 0; i < $2; i++)); do key Down; done
    key Return
}

# The installation's first start makes its databases and settings file; a settings file
# written before it would make that start a later one, without a database. Killed once its
# window is up, so that no exit backup runs.
"$program" >"$work/first.log" 2>&1 &
first_pid=$!
expect "クロックログ - [クロックログ]" >/dev/null || { shot first-start; exit 1; }
kill -9 "$first_pid" 2>/dev/null
wait "$first_pid" 2>/dev/null
settings="$HOME/.config/QUILLMARK/CLOCKLOG.conf"
# Placed as on a first start again; the title row in one colour found nowhere else on screen,
# so that a screenshot shows how far the grid's columns reach (0x00BBGGRR: magenta).
sed -i -e '/^FirstTime=/d' -e 's/^\[Kankyo\]$/[Kankyo]\nTitleFromColor=16711935\nTitleColor=16711935/' "$settings"
grep -q '^TitleColor=16711935' "$settings" || printf '[Kankyo]\nTitleFromColor=16711935\nTitleColor=16711935\n' >>"$settings"

start=$(date +%s)
"$program" >"$work/clocklog.log" 2>&1 &
app_pid=$!

main=$(expect "クロックログ - [クロックログ]") || { shot start; exit 1; }
xdotool windowactivate --sync "$main" 2>/dev/null
sleep 0.5
shot start

# F1 on a new database: the sheet says there is nobody to punch for yet.
key F1
box=$(expect "クロックログ") && { fixed_border "$box" "the message box"; shot no-employee; key Return; }

# The menu bar: ファイル(A) of the card sheet, 処理(S), ウインドウ(W), ヘルプ(H).
# 処理: クロックログ, 打刻端末, 社員, 自社情報, 環境設定, データのバックアップ, データの復元, 36協定,
# 月次締め, 終了.
menu s 2
pw=$(expect "管理パスワードの入力") && { fixed_border "$pw" "the password prompt"; shot password; key Return; }
expect "クロックログ - [社員]" >/dev/null && shot employee-list
key F1
editor=$(expect "社員登録") && fixed_border "$editor" "the employee editor"
# F4 numbers the code after asking; Enter then moves through 退職 to ふりがな.
key F4
box=$(expect "クロックログ") && key Return
key Return Return
typed "yamada"
key Return
typed "Yamada Taro"
shot employee-editor
key F11
gone "社員登録"
# The employee list's text export: its save dialog, cancelled.
# ファイル(A) of the employee list: 新規, 編集, 削除, テキスト出力, 閉じる.
menu a 3
expect "ファイルの保存" >/dev/null && { shot employee-export; key Escape; }
key F12
gone "クロックログ - [社員]"

menu s 0
expect "クロックログ - [クロックログ]" >/dev/null
key Down
key Return
sleep 0.5
shot employee-chosen
grid_fills "$main" columns-normal
# Maximised, the columns share the whole width and the totals follow them.
eval "$(xdotool getdisplaygeometry --shell)"
xdotool windowmove "$main" 0 0 windowsize "$main" "$WIDTH" $((HEIGHT - 30))
sleep 1
grid_fills "$main" columns-maximised
key F1
punch=$(expect "出勤") && { fixed_border "$punch" "the clock-in dialog"; shot clock-in; key Return; }
gone "出勤"
key F2
punch=$(expect "退勤") && { fixed_border "$punch" "the clock-out dialog"; shot clock-out; key Return; }
gone "退勤"
shot punched

# The punch terminal: full screen, and left only through the password prompt.
menu s 1
terminal=$(expect "打刻端末") && { shot terminal; key Escape; }
pw=$(expect "管理パスワードの入力") && key Return
gone "打刻端末"

# The card editor on the selected card, cancelled.
menu a 2
pw=$(expect "管理パスワードの入力") && key Return
editor=$(expect "クロックログの修正") && { fixed_border "$editor" "the card editor"; shot card-editor; key F12; }
gone "クロックログの修正"
# The card text export: its options, then its save dialog, which starts in Documents before
# the first export; Enter saves there.
menu a 6
pw=$(expect "管理パスワードの入力") && key Return
options=$(expect "作成条件") && { fixed_border "$options" "the export options"; shot export-options; key Return; }
gone "作成条件"
expect "ファイルの保存" >/dev/null && { shot card-export-dialog; key Return; }
expect_box "the card text export" && key Return
if ! ls "$HOME/Documents/"*.txt >/dev/null 2>&1; then
    fail "the card text export's dialog did not start in $HOME/Documents (found: $(find "$HOME" -name '*.txt' | head -n 3))"
fi

menu s 3
pw=$(expect "管理パスワードの入力") && key Return
editor=$(expect "自社情報") && { fixed_border "$editor" "the company editor"; shot company; key F12; }
gone "自社情報"
menu s 4
pw=$(expect "管理パスワードの入力") && key Return
dialog=$(expect "環境設定") && { fixed_border "$dialog" "the settings"; shot settings; key alt+F4; }
gone "環境設定"
menu s 5
pw=$(expect "管理パスワードの入力") && key Return
dialog=$(expect "データのバックアップ") && { fixed_border "$dialog" "the backup dialog"; shot backup; key alt+e; }
# A backup by hand into the proposed file; the dialog closes after its message.
expect "バックアップ" >/dev/null && { shot backup-file-dialog; key Return; }
expect_box "the backup" && { shot backup-done; key Return; }
gone "データのバックアップ"
main_active "the backup"
backup_file=$(find "$HOME" -name 'CLOCKLOG_*.GBK' | head -n1)
[ -n "$backup_file" ] || fail "no backup file was written"
# The restore asks for the card sheet to be closed first.
menu s 6
box=$(expect "クロックログ") && { shot restore-refused; key Return; }
key F12
gone "クロックログ - [クロックログ]"
menu s 6
pw=$(expect "管理パスワードの入力") && key Return
dialog=$(expect "データの復元") && { fixed_border "$dialog" "the restore dialog"; shot restore; key alt+e; }
# The backup just made is restored; the file dialog starts in the backup folder.
if expect "データベースの復元" >/dev/null; then
    shot restore-file-dialog
    typed "$(basename "${backup_file:-none.GBK}")"
    key Return
fi
# It names the backup's date and size and asks, No focused.
expect_box "the restore's question" && { shot restore-question; key alt+y; }
expect_box "the restore" && { shot restore-done; key Return; }
gone "データの復元"
main_active "the restore"
menu s 7
pw=$(expect "管理パスワードの入力") && key Return
dialog=$(expect "36協定") && { fixed_border "$dialog" "the 36 agreement list"; shot agreement; key alt+F4; }
gone "36協定"
menu s 8
pw=$(expect "管理パスワードの入力") && key Return
dialog=$(expect "月次締め") && { fixed_border "$dialog" "the month's closing"; shot closing; key alt+F4; }
gone "月次締め"
# ヘルプ: マニュアル, ホームページ, システム情報 (the first two belong to other programs).
menu h 2
dialog=$(expect "システム情報") && { fixed_border "$dialog" "the system information"; shot sysinfo; key alt+F4; }
gone "システム情報"
menu s 0
expect "クロックログ - [クロックログ]" >/dev/null && shot card-sheet-again

# Every title the window manager has seen, once more: none carries the program's name twice.
for id in $(xdotool search --name . 2>/dev/null); do
    t=$(title_of "$id")
    case "$t" in
    *" — クロックログ" | *" - クロックログ") fail "title repeats the program name: \"$t\"" ;;
    esac
done

# Exit from the menu; the program must end by itself.
menu s 9
ended=""
for _ in $(seq 300); do
    if ! kill -0 "$app_pid" 2>/dev/null; then ended=yes; break; fi
    sleep 0.1
done
if [ -z "$ended" ]; then
    shot not-ended
    fail "the program did not end after 終了"
else
    wait "$app_pid"
    rc=$?
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
    app_pid=""
fi

# The card sheet's saved layout keeps the designed widths (at least those it was laid out
# with, more where the font needs it), not the widths the columns took on screen.
layout=$(find "$HOME" -name F_clocklog.grd | head -n1)
if [ -z "$layout" ]; then
    fail "no F_clocklog.grd was saved"
else
    widths=$(python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
cols=d["columns"] if isinstance(d,dict) else d
print(" ".join(str(c["width"]) for c in cols))' "$layout")
    say "F_clocklog.grd widths: $widths"
    set -- $widths
    sum=0
    for least in 53 30 58 58 58 58; do
        [ "${1:-0}" -ge "$least" ] || fail "card sheet columns saved as \"$widths\", narrower than \"53 30 58 58 58 58\""
        sum=$((sum + ${1:-0}))
        shift
    done
    [ "$sum" -lt 500 ] || fail "card sheet columns saved as \"$widths\": the widths on screen, not the layout's"
fi

failures=$(cat "$work/failures" 2>/dev/null | wc -l)
say "walk took $(($(date +%s) - start)) s; $failures failure(s)"
[ "$failures" -eq 0 ] || { cat "$work/clocklog.log" >>"$log"; exit 1; }
exit 0
