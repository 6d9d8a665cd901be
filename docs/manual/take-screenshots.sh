#!/bin/sh
# Takes the manual's screenshots (docs/manual/images/*.png) from the built program on a virtual
# display. ClockLog runs with a temporary home folder: its first start creates the embedded
# database there, a few demo employees and a month of cards are added, and a second start is
# driven through its windows with the keyboard.
#
# The screenshots are committed; the build does not take them. Run this by hand after the
# windows have changed:
#
#     docs/manual/take-screenshots.sh [BUILD_DIR]
#
# Needs, besides a build of clocklog: xvfb-run (packages xvfb, xauth), xdotool, imagemagick
# (import, convert) and isql-fb (firebird3.0-utils). fonts-ipafont-gothic gives the Japanese text.
set -eu

top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
program="$build/src/clocklog"
images="$top/docs/manual/images"

# Always a display of its own: the shots must not depend on the desktop the script runs in.
if [ -z "${CLOCKLOG_SHOTS_ON_XVFB:-}" ]; then
    exec env CLOCKLOG_SHOTS_ON_XVFB=1 xvfb-run -a -s "-screen 0 1280x900x24" sh "$0" "$build"
fi

for tool in xdotool import convert isql-fb; do
    command -v "$tool" >/dev/null || { echo "take-screenshots: $tool is missing" >&2; exit 1; }
done
[ -x "$program" ] || { echo "take-screenshots: build $program first" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        # Firebird catches SIGTERM and only shuts its attachments down; the program has to go.
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run"
unset XDG_CONFIG_HOME XDG_DATA_HOME FIREBIRD
export LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$images"
chmod 700 "$XDG_RUNTIME_DIR"
data="$HOME/.local/share/QUILLMARK/CLOCKLOG"

pause() { sleep "${1:-1}"; }

# The id of the visible window whose title matches, waiting for it to appear.
window() {
    i=0
    while [ $i -lt 120 ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then
            [ -z "${SHOTS_DEBUG:-}" ] || echo "  found '$1' after $i tries" >&2
            echo "$id"
            return 0
        fi
        sleep 0.5
        i=$((i + 1))
    done
    echo "take-screenshots: no window '$1' (the screen is in $build/take-screenshots-failed.png)" >&2
    import -window root "$build/take-screenshots-failed.png" 2>/dev/null || true
    xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do
        echo "  open: $(xdotool getwindowname "$w")" >&2
    done
    exit 1
}

# Waits until no visible window matches the title any more.
gone() {
    i=0
    while [ $i -lt 40 ] && xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        sleep 0.5
        i=$((i + 1))
    done
}

# Gives the window the keyboard: without a window manager nobody else does.
focus() {
    xdotool mousemove --window "$1" 5 5 2>/dev/null || true
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    pause 0.3
}

key() {
    xdotool key --delay 120 "$@"
    pause 0.6
}

# A window as it is on screen, saved small: no metadata, 8-bit palette when it loses nothing
# visible.
shot() {
    import -window "$1" "$work/shot.png"
    convert "$work/shot.png" -strip "$images/$2"
    echo "  $2"
}

# A part of the screen: a window together with its open menu.
shot_area() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    import -window root -crop "${2}x${3}+${X}+${Y}" +repage "$work/shot.png"
    convert "$work/shot.png" -strip "$images/$4"
    echo "  $4"
}

# Answers the administrator password prompt; the demo company has none set.
password() {
    p=$(window "^管理パスワードの入力")
    focus "$p"
    if [ -n "${1:-}" ]; then
        shot "$p" "$1"
    fi
    key Return
    gone "^管理パスワードの入力"
}

start_program() {
    "$program" >"$work/clocklog.log" 2>&1 &
    pid=$!
    main=$(window "^クロックログ - ")
    pause 3
    focus "$main"
}

quit_program() {
    focus "$main"
    key alt+s
    key Up Return
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 60 ]; do
        sleep 0.5
        i=$((i + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "take-screenshots: ClockLog did not close" >&2
        exit 1
    fi
    pid=""
}

echo "First start: the embedded database is created"
start_program
quit_program
[ -f "$data/data/DATA.FDB" ] || { echo "take-screenshots: no database was created" >&2; exit 1; }

echo "Demo data"
sql="$work/demo.sql"
{
    echo "SET NAMES UTF8;"
    # The demo's past weeks were never corrected: the correction history starts after them.
    echo "ALTER TRIGGER TR_CLOCKLOG_RIREKI INACTIVE;"
    echo "COMMIT;"
    echo "UPDATE T_KAISYA SET KAISYA_NAME = '株式会社サンプル商事', DAIHYOSYA = '山田 一郎',"
    echo "  YUBIN = '100-0001', ADDRESS = '東京都千代田区千代田1-1', TEL = '03-1234-5678',"
    echo "  FAX = '03-1234-5679', SHIMEBI = '20', CUT_TIME = 15;"
    echo "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA, SYAIN_BIKOU, TAISYOKU_FLG) VALUES"
    echo "  (1, '101', '山田 太郎', 'やまだ たろう', '営業部', NULL);"
    echo "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA, SYAIN_BIKOU, TAISYOKU_FLG) VALUES"
    echo "  (2, '102', '佐藤 花子', 'さとう はなこ', '総務部', NULL);"
    echo "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA, SYAIN_BIKOU, TAISYOKU_FLG) VALUES"
    echo "  (3, '103', '鈴木 一郎', 'すずき いちろう', '製造部', NULL);"
    echo "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA, SYAIN_BIKOU, TAISYOKU_FLG) VALUES"
    echo "  (4, '104', '高橋 美咲', 'たかはし みさき', 'パート', NULL);"
    echo "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA, SYAIN_BIKOU, TAISYOKU_FLG) VALUES"
    echo "  (5, '105', '田中 健', 'たなか けん', NULL, '退職');"
    # Weekdays of the last four weeks up to yesterday: arrivals at 9:00 (rounded up to the
    # quarter hour), leavings between 18:00 and 19:30, a break of one hour. Employee 101
    # forgot to clock out on the last weekday of the week before, which the card sheet marks
    # and the clock-in dialog tells.
    n=28
    forgotten=""
    while [ $n -ge 1 ]; do
        day=$(date -d "-$n day" +%Y-%m-%d)
        if [ "$(date -d "$day" +%u)" -le 5 ]; then
            if [ -z "$forgotten" ] && [ $n -le 7 ] && [ $n -ge 3 ]; then
                forgotten=$day
                echo "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME) VALUES"
                echo "  (NEXT VALUE FOR SEQ_CARD_ID, 1, '$day', '$day 09:00');"
            fi
            for id in 1 2 3; do
                [ "$day" = "$forgotten" ] && [ "$id" -eq 1 ] && continue
                extra=$(( (n * id) % 4 * 30 ))
                out_min=$((18 * 60 + extra))
                out=$(printf '%02d:%02d' $((out_min / 60)) $((out_min % 60)))
                work_h=$(echo "$extra" | awk '{ printf "%.4f", 9 + $1 / 60 }')
                real_h=$(echo "$extra" | awk '{ printf "%.4f", 8 + $1 / 60 }')
                remark="NULL"
                [ $((n % 9)) -eq 0 ] && [ "$id" -eq 1 ] && remark="'客先訪問'"
                echo "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME,"
                echo "  KYUKEI_TIME, JITSUDO_TIME, BIKOU) VALUES (NEXT VALUE FOR SEQ_CARD_ID, $id, '$day',"
                echo "  '$day 09:00', '$day $out', $work_h, 1, $real_h, $remark);"
            done
        fi
        n=$((n - 1))
    done
    echo "COMMIT;"
    echo "ALTER TRIGGER TR_CLOCKLOG_RIREKI ACTIVE;"
    echo "COMMIT;"
    # Corrections made at another PC's ClockLog, for the correction history: the last two
    # weekdays before today.
    echo "SELECT RDB\$SET_CONTEXT('USER_SESSION', 'CLOCKLOG_PC', 'jimu-pc clocklog') FROM RDB\$DATABASE;"
    n=1
    fixed=0
    while [ $fixed -lt 2 ]; do
        day=$(date -d "-$n day" +%Y-%m-%d)
        if [ "$(date -d "$day" +%u)" -le 5 ]; then
            if [ $fixed -eq 0 ]; then
                echo "UPDATE T_CLOCKLOG SET OUT_TIME = '$day 21:30', KINMU_TIME = 12.5, JITSUDO_TIME = 11.5"
            else
                echo "UPDATE T_CLOCKLOG SET KYUKEI_TIME = 0.75, BIKOU = '打刻忘れ', JITSUDO_TIME = KINMU_TIME - 0.75"
            fi
            echo "  WHERE SYAIN_ID = 1 AND CARD_DATE = '$day';"
            echo "COMMIT;"
            fixed=$((fixed + 1))
        fi
        n=$((n + 1))
    done
} >"$sql"
FIREBIRD="$data/firebird" isql-fb -q -ch UTF8 -user SYSDBA -password masterkey "$data/data/DATA.FDB" -i "$sql" \
    -o "$work/demo.out"

echo "Second start: the windows"
start_program

# The card sheet opens by itself; typing a code chooses the employee.
focus "$main"
xdotool type --delay 200 "101"
pause 2
shot "$main" main-cardsheet.png

key alt+s
shot_area "$main" 407 300 menu-process.png
key Escape

key alt+a
shot_area "$main" 407 200 menu-cardsheet.png
key Escape

key F1
d=$(window "^出勤")
focus "$d"
shot "$d" punch-in.png
key Escape
gone "^出勤"

focus "$main"
key F2
d=$(window "^退勤")
focus "$d"
shot "$d" punch-out.png
key Escape
gone "^退勤"

# A line with times: a click puts the focus in the sheet, the fourth line is a weekday.
focus "$main"
xdotool mousemove --window "$main" 150 300 click 1
pause 0.5
key ctrl+Home Down Down Down Return
password password.png
d=$(window "^クロックログの修正")
focus "$d"
pause 1
shot "$d" card-editor.png
key F12
gone "^クロックログの修正"

# The corrections of the shown period, from the sheet's pop-up menu (its last entry).
focus "$main"
key Menu
key Up Return
password
d=$(window "^修正履歴")
focus "$d"
pause 1
shot "$d" card-history.png
key F12
gone "^修正履歴"

focus "$main"
key alt+a
key Up Up Return
password
d=$(window "^作成条件")
focus "$d"
shot "$d" export-options.png
key Escape
gone "^作成条件"

# The restore asks for the card sheet to be closed; the employee list is then the only
# child and fills the main window.
focus "$main"
key F12
pause 1

focus "$main"
key alt+s
key Down Down Down Down Down Return
password
d=$(window "^データのバックアップ")
focus "$d"
shot "$d" backup.png
key Escape
gone "^データのバックアップ"

focus "$main"
key alt+s
key Down Down Return
password
pause 2
shot "$main" staff-list.png

# The first employee, by a click that also gives the list the keyboard.
xdotool mousemove --window "$main" 60 128 click 1
pause 0.5
key F2
d=$(window "^社員登録")
focus "$d"
pause 1
shot "$d" staff-editor.png
key F12
gone "^社員登録"

focus "$main"
key alt+s
key Down Down Down Return
password
d=$(window "^自社情報")
focus "$d"
pause 1
shot "$d" company.png
key F12
gone "^自社情報"

focus "$main"
key alt+s
key Down Down Down Down Return
password
d=$(window "^環境設定")
focus "$d"
pause 1
shot "$d" settings-display.png
key alt+b
shot "$d" settings-backup.png
key alt+s
shot "$d" settings-server.png
# F1 on the server page shows the connection fields that are normally hidden.
key F1
shot "$d" settings-server-connection.png
eval "$(xdotool getwindowgeometry --shell "$d")"
xdotool mousemove --window "$d" $((WIDTH - 8 - 37)) $((HEIGHT - 8 - 12)) click 1
gone "^環境設定"

focus "$main"
key alt+o
key Return
password
d=$(window "^給与ソフト用データ")
focus "$d"
pause 1
shot "$d" kyuyo.png
key F12
gone "^給与ソフト用データ"

focus "$main"
key alt+s
key Down Down Down Down Down Down Down Down Return
password
d=$(window "^月次締め")
focus "$d"
pause 1
shot "$d" monthly-closing.png
key F12
gone "^月次締め"

# Last of all: the restore dialog lets the database go when it opens.
focus "$main"
key alt+s
key Down Down Down Down Down Down Return
password
d=$(window "^データの復元")
focus "$d"
shot "$d" restore.png
key Escape
gone "^データの復元"

focus "$main"
key alt+h
key Up Return
d=$(window "^システム情報")
focus "$d"
shot "$d" sysinfo.png
key Escape
gone "^システム情報"

quit_program
echo "Screenshots written to $images"
