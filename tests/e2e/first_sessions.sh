#!/usr/bin/env bash
# A new user's first two sessions with the program, as a person meets them: on a virtual screen
# with a window manager, driven by real mouse and keyboard events. The program is built and
# started through ./run in an empty program folder, inside a mount and network namespace of its
# own where the carrier's and the directory's hosts resolve to a loopback fixture on port 80.
#
# Every step waits on what the screen or the program's files show (a window of a title appearing
# or going, a region of the screen changing, a record in Record.mdb), never on a fixed sleep, and
# leaves a screenshot. Needs root (for the namespace). Screenshots go to $E2E_SHOTS when set.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${E2E_IN_NAMESPACE:-}" != 1 ]; then
    if unshare --mount true 2>/dev/null; then
        exec unshare --mount --net --fork env E2E_IN_NAMESPACE=1 "$0" "$@"
    fi
    # In a chroot / is no mount point, so no mount namespace of our own can be made private;
    # there the chroot's own hosts file is changed for the session and put back after it.
    if [ "$(stat -c %d:%i /)" = "$(stat -c %d:%i /proc/1/root/. 2>/dev/null)" ]; then
        echo "first sessions: cannot make a mount namespace of its own (run as root)" >&2
        exit 1
    fi
    exec unshare --net --fork env E2E_IN_NAMESPACE=1 E2E_HOSTS_IN_PLACE=1 "$0" "$@"
fi

work=$(mktemp -d)
shots=${E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
folder=$work/program
mkdir "$folder"
step=0
pids=()

cleanup() {
    local pid
    # A program stopped for a burst of input must go on to take its end.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && kill -CONT "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -f "$work/hosts.saved" ]; then
        cat "$work/hosts.saved" >/etc/hosts
    else
        umount /etc/hosts 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "first sessions: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$shots/failure.png" 2>/dev/null || true
    [ -f "$work/program.log" ] && tail -20 "$work/program.log" >&2
    exit 1
}

# Polls a condition until it holds: a minute is far beyond any step's work, but the first start
# builds the program.
patience=60
wait_for() {
    local what=$1 deadline=$((SECONDS + patience))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.05
    done
}

shot() {
    step=$((step + 1))
    import -window root "$shots/$(printf %02d "$step")-$1.png"
}

# --- the namespace: loopback up, the two hosts on it, the fixture on port 80 --------------------

ip link set lo up
printf '127.0.0.1 localhost\n127.0.0.1 track.quellan.example directory.example\n' >"$work/hosts"
if [ "${E2E_HOSTS_IN_PLACE:-}" = 1 ]; then
    cp /etc/hosts "$work/hosts.saved"
    cat "$work/hosts" >/etc/hosts
else
    mount --bind "$work/hosts" /etc/hosts
fi
python3 "$root/tests/e2e/lookup_fixture.py" "$work/requests.log" >"$work/fixture.out" 2>&1 &
pids+=($!)
touch "$work/requests.log"
wait_for "the lookup fixture" grep -qs ready "$work/fixture.out"

# --- the screen and its window manager ------------------------------------------------------------

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for "the virtual screen" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for "the window manager" wm_ready

# xdotool types a character that the keyboard map lacks by remapping a key just before it, and a
# program that has not yet read the new map takes the old key: so every character this session
# types is put on the map before the program starts, on keys that are free or that only carry
# media functions.
put_on_keyboard_map() {
    python3 - "$@" <<'EOF' | xmodmap -
import subprocess, sys
table = subprocess.run(["xmodmap", "-pke"], capture_output=True, text=True, check=True).stdout
free = [int(line.split()[1]) for line in table.splitlines()
        if len(line.split()) == 3 or line.split()[3].startswith("XF86")]
wanted = sorted({c for text in sys.argv[1:] for c in text if ord(c) > 127})
if len(wanted) > len(free):
    sys.exit("more characters than free keys")
for code, char in zip(free, wanted):
    print(f"keycode {code} = U{ord(char):04X}")
EOF
}

# --- windows, units, keys ------------------------------------------------------------------------

# Visible windows whose title matches the pattern, one id a line.
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Whether the window manager stacks the window above every other window it manages.
is_on_top() {
    [ "$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | tail -1)" = \
        "$(printf '0x%x' "$1")" ]
}
is_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
seen=" "
# The id of a newly shown window of that title, once it has the input focus.
fresh_window() {
    local id
    for id in $(windows_named "$1"); do
        case "$seen" in *" $id "*) ;; *)
            echo "$id"
            return 0
            ;;
        esac
    done
    return 1
}
found=
find_fresh() { found=$(fresh_window "$1"); }
# A combo box's drop-down list: a window of the program that the window manager does not frame,
# lying under the box, whose left edge is at x in the owner window's client area. Other unframed
# windows come and go (tool tips), so the place tells the list.
find_popup() {
    local owner_x owner_y id
    read -r owner_x owner_y < <(origin "$1") || return 1
    for id in $(xdotool search --onlyvisible --class '^ledger$' 2>/dev/null); do
        if xwininfo -id "$id" 2>/dev/null | grep -q "Override Redirect State: yes" &&
            [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/{print $4}')" = \
                "$((owner_x + $2))" ]; then
            found=$id
            return 0
        fi
    done
    return 1
}
# The new window of that title; unless told otherwise, once it has the input focus.
await_window() {
    wait_for "a window titled $1" find_fresh "$1"
    seen+="$found "
    [ "${2:-}" = unfocused ] || wait_for "the input focus on $1" is_active "$found"
    window=$found
}
# The window of that title once it has the input focus again (it may come back as a new window).
active_named() { xdotool getactivewindow getwindowname 2>/dev/null | grep -q "$1"; }
await_focus_back() {
    wait_for "the focus back on $1" active_named "$1"
    window=$(xdotool getactivewindow)
}
# Closes a window as a user does, from its title bar's close command.
close_window() {
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
    wait_for "window $1 to close" is_gone "$1"
}

origin() {
    xwininfo -id "$1" 2>/dev/null |
        awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{if (x != "") print x, y}'
}
# A click (or with a fourth argument of 2, a double-click) at x, y in a window's client area.
click() {
    local x y
    read -r x y < <(origin "$1") || fail "window $1 went before its click"
    xdotool mousemove --sync $((x + $2)) $((y + $3)) click --repeat "${4:-1}" --delay 40 1
}
type_text() { xdotool type --delay 20 -- "$1"; }
key() { xdotool key --clearmodifiers "$@"; }

# The message box of that title that shows next: shot, then answered with Return.
answer_box() {
    await_window "$1"
    local box=$window
    shot "$2"
    key Return
    wait_for "the message box to close" is_gone "$box"
}

# A region of a window as it looks now, by its checksum.
region() { import -window "$1" -crop "$4x$5+$2+$3" png:- 2>/dev/null | md5sum; }
changed_from() { [ "$(region "$2" "$3" "$4" "$5" "$6")" != "$1" ]; }

# --- the ledger file --------------------------------------------------------------------------------

ledger() {
    python3 - "$folder/Record.mdb" "$1" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True, timeout=10)
for row in db.execute(sys.argv[2]):
    print("|".join(str(v) for v in row))
EOF
}
records_are() { [ "$(ledger "select 客户名称 from daishou order by rowid" | paste -sd,)" = "$1" ]; }
record_has() { [ "$(ledger "select count(*) from daishou where $1")" = 1 ]; }

# --- the main window's places ------------------------------------------------------------------------

# The icon bar's nine icons, left to right, from the main window's client area.
icon_x=(28 83 137 189 243 320 398 452 505)
# Double-clicks an icon until its command shows what the condition after it looks for. A
# double-click that a loaded machine delivers too slowly reads as two single clicks and runs
# nothing, so one that has shown nothing after fifteen seconds is given again.
run_icon() {
    local icon=$1 attempt deadline
    shift
    for attempt in 1 2 3; do
        click "$main" "${icon_x[$icon]}" 25 2
        deadline=$((SECONDS + 15))
        until "$@"; do
            [ "$SECONDS" -lt "$deadline" ] || continue 2
            sleep 0.05
        done
        return 0
    done
    fail "icon $icon showed nothing"
}
program_ended() { ! ps -o stat= -p "$program" | grep -qv Z; }
list_row_y() { echo $((140 + 24 + 9 + 18 * $1)); }

start_program() {
    # A new client may get the window ids of one that has gone.
    seen=" "
    # On the virtual screen, whatever platform the headless tests before it chose.
    QT_QPA_PLATFORM=xcb LEDGER_PROGRAM_FOLDER="$folder" "$root/run" >"$work/program.log" 2>&1 &
    program=$!
    pids+=($program)
}

# The login window comes back as a new X window whenever it changes its stay-on-top flag, so each
# click looks it up by its title afresh.
click_login() {
    local id
    id=$(windows_named '^Korvel代收货款管理系统(-超级用户初始密码是793)?$' | tail -1)
    [ -n "$id" ] || fail "no login window to click"
    click "$id" "$1" "$2"
}

# The login window opens with its user list dropped down and the keyboard: the user picks the
# first name there, then types the password at once, without a click into the window first.
log_in() {
    await_window "$1"
    login=$window
    wait_for "the dropped-down user list" find_popup "$login" 124
    local list=$found
    shot "$2"
    click "$list" 100 10
    wait_for "the user list to close" is_gone "$list"
    type_text "$3"
    click_login 90 149
}

# The main window, and the notice window that opens over it and takes the focus.
await_main_window() {
    await_window '^Korvel代收货款管理系统1\.2$' unfocused
    main=$window
    await_window '^温馨提示$'
    notice=$window
}

# Fills the add or modify panel in tab order: 编辑框1 to 编辑框6, then 编辑框8.
fill_panel() {
    click "$1" 196 22
    shift
    local value
    for value in "$@"; do
        key ctrl+a
        type_text "$value"
        key Tab
    done
}

# --- what the user types ---------------------------------------------------------------------------

first=(张三 北京市海淀区中关村大街1号 13800000001 120 顺路物流 010-11112222 QL1001)
second=("O'Brien" 上海市浦东新区世纪大道2号 13800000002 80.5 顺路物流 010-11112222 QL1002)
third=(李四 广州市天河区体育西路3号 13800000003 200 飞达快运 020-33334444 QL1003)
new_address=北京市朝阳区建国路4号
place=北京
put_on_keyboard_map "${first[@]}" "${second[@]}" "${third[@]}" "$new_address" "$place"

# --- the first session ----------------------------------------------------------------------------------

start_program
patience=900
log_in '^Korvel代收货款管理系统-超级用户初始密码是793$' login-with-hint 793
patience=60
answer_box '^信息$' first-use-greeting
await_main_window
shot main-window-and-notice
close_window "$notice"
xdotool windowactivate --sync "$main"

# Three records through the add window, one name with a quote; the last one's date a year back.
run_icon 0 find_fresh '^添加$'
await_window '^添加$'
add=$window
shot add-window
fill_panel "$add" "${first[@]}"
click "$add" 332 123
wait_for "the first record" records_are 张三
fill_panel "$add" "${second[@]}"
click "$add" 332 123
wait_for "the second record" records_are "张三,O'Brien"
fill_panel "$add" "${third[@]}"
key Down
click "$add" 332 123
wait_for "the third record" records_are "张三,O'Brien,李四"
shot three-records-added
# The same waybill number again is refused.
click "$add" 332 123
answer_box '^信息$' duplicate-refused
records_are "张三,O'Brien,李四" || fail "the duplicate was stored"
close_window "$add"

# The date filter: from a year back to a year back lists only 李四; the keyword filter then O'Brien.
list_area() { region "$main" 0 140 1000 200; }
before=$(list_area)
click "$main" 90 98
key Down
click "$main" 314 98
key Down
wait_for "the date-filtered list" changed_from "$before" "$main" 0 140 1000 200
shot date-filter
before=$(list_area)
click "$main" 275 122
type_text "O'Brien"
wait_for "the keyword-filtered list" changed_from "$before" "$main" 0 140 1000 200
shot keyword-filter
before=$(list_area)
key ctrl+a BackSpace
wait_for "the whole list" changed_from "$before" "$main" 0 140 1000 200

# The modify window shows on every double-click of its icon, at the same centred place: opened
# and closed several times, then centred again while it is open. A double-click that came as two
# clicks makes no window and is given again (as in run_icon); a window made but never shown fails.
modify_made() { found=$(xdotool search --name '^修改$' 2>/dev/null | tail -1) && [ -n "$found" ]; }
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
modify_place=
modify_shown_in_place() {
    local id=$1 what=$2
    wait_for "the modify window to show ($what)" is_viewable "$id"
    local place
    place=$(origin "$id")
    [ -z "$modify_place" ] && modify_place=$place
    [ "$place" = "$modify_place" ] || fail "the modify window is at $place, not $modify_place ($what)"
}
open_modify() {
    local attempt deadline
    for attempt in 1 2 3; do
        click "$main" "${icon_x[2]}" 25 2
        deadline=$((SECONDS + 15))
        until modify_made; do
            [ "$SECONDS" -lt "$deadline" ] || continue 2
            sleep 0.05
        done
        modify=$found
        modify_shown_in_place "$modify" "$1"
        return 0
    done
    fail "the modify icon made no window ($1)"
}
click "$main" 300 "$(list_row_y 0)"
for opening in 1 2 3 4; do
    open_modify "opening $opening"
    close_window "$modify"
done
open_modify "opening 5"
for centring in 1 2; do
    # Centred again while open: the window comes to the front and stays where it was.
    click "$main" "${icon_x[2]}" 25 2
    await_focus_back '^修改$'
    [ "$window" = "$modify" ] || fail "centring $centring made another modify window"
    modify_shown_in_place "$modify" "centring $centring"
done
shot modify-window
# A click on another row of the list, with the modify window open: the main window takes the
# focus, and the modify window stays over it.
click "$main" 300 "$(list_row_y 1)"
wait_for "the focus on the main window" is_active "$main"
is_viewable "$modify" || fail "the modify window went from the screen after a click on the list"
is_on_top "$modify" || fail "the modify window went behind the main window"
shot modify-window-over-the-list
click "$modify" 460 22
key ctrl+a
type_text "$new_address"
# A late move would show by now.
modify_shown_in_place "$modify" "after typing into it"
click "$modify" 332 123
wait_for "the modified record" record_has "客户名称 = '张三' and 客户地址 = '$new_address'"
shot record-modified

# Two rows ticked and deleted.
click "$main" 9 "$(list_row_y 0)"
click "$main" 9 "$(list_row_y 1)"
shot two-rows-ticked
run_icon 3 find_fresh '^信息$'
answer_box '^信息$' first-deleted
answer_box '^信息$' second-deleted
wait_for "the deletes" records_are 李四
shot after-delete

# The print preview.
run_icon 4 find_fresh '^打印$'
await_window '^打印$'
print=$window
shot print-window
click "$print" 549 16
await_window 'Print Preview|打印预览'
shot print-preview
close_window "$window"
close_window "$print"

# The password changed, then the program quit from its icon.
run_icon 7 find_fresh '^超级用户 --修改密码$'
await_window '^超级用户 --修改密码$'
password=$window
shot password-window
click "$password" 233 35
type_text 793
key Tab
type_text 9x7z
key Tab
type_text 9x7z
click "$password" 92 165
answer_box '^密码提示$' password-changed
wait_for "the password window to close" is_gone "$password"
run_icon 8 program_ended
wait "$program" || fail "the program ended with status $?"
grep -qa 9x7z "$folder/Cipher.edb" && fail "the new password is stored in clear"

# --- the second session -----------------------------------------------------------------------------------

start_program
log_in '^Korvel代收货款管理系统$' login-without-hint 793
answer_box '^密码提示$' old-password-refused
await_focus_back '^Korvel代收货款管理系统$'
login=$window
click_login 224 92
key ctrl+a
type_text 9x7z
click_login 90 149
await_main_window
close_window "$notice"
xdotool windowactivate --sync "$main"
shot second-session

# A waybill query against the fixture.
run_icon 5 find_fresh '^Quellan物流货款查询$'
await_window '^Quellan物流货款查询$'
tracking=$window
click "$tracking" 265 68
type_text QL1001
click "$tracking" 411 68
wait_for "the query modes" find_popup "$tracking" 361
modes=$found
click "$modes" 40 10
wait_for "the query modes to close" is_gone "$modes"
before=$(region "$tracking" 0 88 656 324)
click "$tracking" 509 68
wait_for "the tracking request" grep -q "^GET track.quellan.example /Yupucss/" "$work/requests.log"
wait_for "the tracking result" changed_from "$before" "$tracking" 0 88 656 324
shot waybill-query
close_window "$tracking"

# An office lookup against the fixture.
run_icon 6 find_fresh '^货运部查询$'
await_window '^货运部查询$'
office=$window
click "$office" 264 24
type_text "$place"
before=$(region "$office" 0 49 656 391)
click "$office" 415 24
wait_for "the office request" grep -q "^POST directory.example /chaxun/index.asp" "$work/requests.log"
wait_for "the office rows" changed_from "$before" "$office" 0 49 656 391
shot office-lookup
close_window "$office"

# The batch grid: Tab past the last cell of the last record row goes round to the first record
# cell, never into the title row, and what is typed next lands there and is saved. The program is
# stopped while the clicks and keys are given, so that they reach it as one burst, as on a busy
# machine: each must still land where it lands one by one.
run_icon 1 find_fresh '^批量添加$'
await_window '^批量添加$'
batch=$window
titles=$(region "$batch" 0 29 1000 22)
second_row=$(region "$batch" 0 77 1000 22)
kill -STOP "$program"
click "$batch" 64 64
key Tab Tab Tab Tab Tab Tab Tab Tab
type_text WangWu
key Tab
type_text Beijing
key Return
# A row added after those keys shows once the grid has handled them all.
click "$batch" 64 14
kill -CONT "$program"
wait_for "the added row" changed_from "$second_row" "$batch" 0 77 1000 22
shot batch-grid-tab-wraps
[ "$(region "$batch" 0 29 1000 22)" = "$titles" ] || fail "Tab reached the title row"
click "$batch" 192 14
answer_box '^信息$' batch-empty-row-refused
wait_for "the batch record" record_has "客户名称 = 'WangWu' and 客户地址 = 'Beijing'"
wait_for "the batch window to close" is_gone "$batch"

run_icon 8 program_ended
wait "$program" || fail "the program ended with status $?"
echo "first sessions: every step passed; screenshots in $shots"
