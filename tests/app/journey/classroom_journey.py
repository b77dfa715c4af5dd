"""A classroom: a teacher and two students at work at the same time.

One service; the teacher's program on one desktop, the students' programs on
another, each with its own save area. The teacher (registered in the window
and made a teacher by the operator; the two student accounts made on the
service with the teacher's credentials, as the dashboard's Add Student does)
builds a course of three dated assignments and shares it with both students,
then opens Ben's account before Ben ever signed in and allows him to add
courses and calendars. Ann signs in for the first time and opens her week;
the teacher opens the marking view (Students > Assignments). Ann completes
the second assignment (the service acknowledges it) while the marking view is
open with its older copy of Ann's course; the teacher grades the first one.
The service then holds both the completion and the grade, and the teacher's
refreshed view shows both. Ann, still signed in with her copy from before the
grade, ticks the third assignment: the grade stays on the service, and her
program takes in the merged copy, so her week shows the grade beside all her
work. Ann unticks the third assignment, then ticks it again: each time the service
and her program keep what she did. The teacher types a grade for the second
assignment and her program is killed at once; restarted, it sends the grade,
and Ann's acknowledged work stays on the service; Ann's open program takes
in the new grade by itself, and she unticks the third assignment once more
with a click that comes right as her week takes the grade in (pressed
before, let go as her program's copy holds it). Ben signs in
for the first time: the permissions the teacher set hold,
so the Add Course button is there and opens the course editor. On the way,
the account header's drop-down in Ben's account fits "Return to teacher
account" whole.

Usage: classroom_journey.py BUILD_DIR
"""

import datetime
import json
import os
import sqlite3
import sys
import time

import journey as j
import teacher_journey as tj

TEACHER, TEACHER_PASSWORD = tj.TEACHER, tj.TEACHER_PASSWORD
ANN, BEN = tj.STUDENTS
COURSE, ASSIGNMENTS = tj.COURSE, tj.ASSIGNMENTS
# Fields of a stored assignment row.
PROGRESS, GRADE = 5, 9


def body(t):
    teacher_area = t.save_area("teacher")
    ann_area = t.save_area("ann")
    ben_area = t.save_area("ben")
    days = one_week_of_school_days(j.today())
    students_desk = t.another_desktop("students-xvfb")

    t.step("the teacher registers and is made a teacher; her two students' accounts are made")
    app = t.start(teacher_area)
    app.register("Grace", "Hopper", TEACHER, TEACHER_PASSWORD)
    app.wait_for("Sunday")
    tj.make_teacher(t, TEACHER)
    tj.close(t, app)
    passwords = {email: create_student(t.service, email) for email in (ANN, BEN)}
    app = tj.sign_in_saved(t, teacher_area, "Grace Hopper", TEACHER, TEACHER_PASSWORD)
    tab = app.wait_for("Students", region=(500, 20, app.width, 80))

    t.step("a course of three assignments, shared with both students")
    tj.build_course(t, app, days)
    tj.share_course(t, app, [ANN, BEN], days)

    t.step("before Ben ever signed in, the teacher opens his account and allows courses and calendars")
    app.click(*tab.centre)
    app.wait_for("Schedule")
    open_student_account(t, app, BEN)
    allow_courses_and_calendars(t, app)
    return_to_teacher(t, app)

    t.step("Ann signs in for the first time on her computer and opens her week")
    ann = t.start(ann_area, desktop=students_desk)
    tj.first_sign_in(t, ann, ANN, passwords[ANN], "Ann Student")
    week, heads = open_week(t, ann, days)

    t.step("the teacher opens the marking view")
    app.click_word("Students", region=(500, 20, app.width, 80))
    app.wait_for("Schedule")
    app.click_word("Assignments", region=(200, 70, app.width, 130))
    marking = app.wait_for_image("Needs Marking")
    app.save("teacher-marking", marking)
    t.expect_words(app, marking, ["Needs Marking (0)", "Marked (0)"])

    t.step("Ann completes the second assignment; the service acknowledges it")
    tick_assignment(t, ann, week, ASSIGNMENTS[1], heads[1], "ann-completed-second")
    wait_stored(t, ANN, "Ann's completion of the second assignment",
                lambda rows: done(rows[1]))

    t.step("the teacher, her view still open from before, grades the first assignment")
    grade_first_row(t, app, "87")
    stored = wait_stored(t, ANN, "the teacher's grade", lambda rows: rows[0][GRADE] == 87)
    t.expect(done(stored[1]), "the grade did not undo Ann's acknowledged completion on the service")

    t.step("the teacher's refreshed view shows the completion and the grade")
    refreshed = refresh_marking(t, app, ["Needs Marking (1)", "Marked (1)"])
    app.save("teacher-refreshed", refreshed)

    t.step("Ann, still signed in with her copy from before the grade, ticks the third assignment")
    week = ann.wait_still()
    _, third, _ = tick_assignment(t, ann, week, ASSIGNMENTS[2], heads[2], "ann-ticked-third", boxed=True)
    stored = wait_stored(t, ANN, "Ann's third assignment", lambda rows: done(rows[2]))
    t.expect(stored[0][GRADE] == 87, f"the grade stays on the service (it holds {stored[0][GRADE]})")
    t.expect(done(stored[1]), "the completion stays on the service")

    t.step("Ann's program takes in the grade beside her work while she is signed in")
    # The service's answer to the upload it merged has her program download
    # the merged copy; her week draws the first block's grade line.
    ann.wait_for("87%", region=(0, heads[0].bottom, ann.width, ann.height))
    ann.save("ann-graded", ann.wait_still())
    local = wait_rows(lambda: local_rows(ann_area, ANN), "the grade in Ann's program's copy",
                      lambda rows: rows[0][GRADE] == 87)
    t.expect(done(local[1]) and done(local[2]), "Ann's program holds her completed second and ticked third assignment")

    t.step("Ann unticks the third assignment: the service and her program keep it unticked")
    unticked = put_third(t, ann, ann_area, third, "ann-unticked-third", ticked=False)

    t.step("Ann ticks it again, as it was a moment ago: the service and her program keep it ticked")
    put_third(t, ann, ann_area, third, "ann-ticked-third-again", ticked=True)

    t.step("the teacher types a grade for the second assignment and her program is killed at once")
    sent_before = kill_after_grade(t, app, teacher_area, ASSIGNMENTS[1], "75")
    if sent_before:
        print("  (the grade went up before the kill this time: the restart has it on the service already)")

    t.step("restarted, the teacher's program sends the grade; Ann's acknowledged work stays; "
           "Ann clicks the third assignment's box right as her program takes the grade in")
    # The program asks on a steady beat whether her course changed: the
    # grade shows without her doing anything. She does not wait for it: she
    # presses the box before the grade goes up and lets go the moment her
    # program takes it in, as her week makes its blocks again for the copy
    # taken in (a click there was seen lost: the box unchanged, nothing saved).
    click = ClickAcrossTakeIn(ann, ann_area, third)
    app = tj.sign_in_saved(t, teacher_area, "Grace Hopper", TEACHER, TEACHER_PASSWORD)
    stored = wait_stored(t, ANN, "the grade typed before the kill", lambda rows: rows[1][GRADE] == 75)
    t.expect(stored[0][GRADE] == 87, "the first grade stays")
    # Her untick may be on the service already: she let go as her program
    # took in the grade, which may come before this look at the service.
    t.expect(done(stored[1]) and (done(stored[2]) or click.came is not None),
             "Ann's completion and her ticks stay on the service (the teacher's copy was older)")
    again = click.finish(t, "ann-unticked-third-again")
    t.expect(again == unticked, "the box is drawn unticked")

    t.step("Ann's open program shows the grade beside her untick")
    ann.wait_for("75%", region=(0, heads[1].bottom, ann.width, ann.height))
    ann.save("ann-graded-twice", ann.wait_still())
    wait_stored(t, ANN, "Ann's third assignment unticked again",
                lambda rows: not done(rows[2]) and rows[1][GRADE] == 75)
    local = wait_rows(lambda: local_rows(ann_area, ANN), "the second grade in Ann's program's copy",
                      lambda rows: rows[1][GRADE] == 75)
    t.expect(local[0][GRADE] == 87 and done(local[1]) and not done(local[2]),
             "Ann's program holds both grades, her completion and her untick")
    tj.close(t, ann)

    t.step("Ben signs in for the first time: the teacher's permissions hold")
    ben = t.start(ben_area, desktop=students_desk)
    tj.first_sign_in(t, ben, BEN, passwords[BEN], "Ben Student")
    month = ben.wait_still()
    ben.save("ben-month", month)
    tj.press_sidebar_button(ben, "Add Course", from_bottom=2)
    ben.wait_for("Generate", region=(450, 45, ben.width, 90))
    ben.save("ben-course-editor")
    tj.close(t, ben)
    tj.close(t, app)


def one_week_of_school_days(today):
    """Three school days in a row after today, in one week (Monday to Friday)
    and one month: the first such, in today's month or the next (the week
    view then shows all three, and the month view's grid their chips)."""
    day = today + datetime.timedelta(days=1)
    while True:
        days = [day + datetime.timedelta(days=i) for i in range(3)]
        if day.weekday() <= 2 and days[-1].month == day.month:
            return days
        day += datetime.timedelta(days=1)


def create_student(service, email):
    """A student account made with the teacher's credentials, as the
    dashboard's Add Student makes it; its first password from the reply."""
    import urllib.request
    body = (f"action=create_student&email={email}&teacher={TEACHER}&account={TEACHER}({TEACHER_PASSWORD})"
            f"&welcome=Welcome to Chemistry&key={access_key()}")
    with urllib.request.urlopen(service.address + "/php/students.php?", body.encode()) as reply:
        text = reply.read().decode()
    prefix = f"CREATE_STUDENT:DONE{email}|"
    if not text.startswith(prefix):
        raise j.JourneyError(f"the service made no account for {email}: {text}")
    return text[len(prefix):]


def access_key():
    """The access key every request body ends with, as the programs are built with it."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared",
                          "ServiceDefaults.h")
    with open(header) as f:
        for line in f:
            if "kServiceAccessKey" in line and '"' in line:
                return line.split('"')[1]
    raise j.JourneyError("no access key in shared/ServiceDefaults.h")


def stored_rows(service, email):
    """The rows of the student's course file as the service stores it, or None."""
    db = sqlite3.connect(f"file:{os.path.join(service.data, 'tovarin.sqlite')}?mode=ro", uri=True)
    try:
        row = db.execute("SELECT files.content FROM files JOIN accounts ON accounts.id = files.account_id "
                         "WHERE accounts.name = ? AND files.name LIKE '%.course'", (email,)).fetchone()
    finally:
        db.close()
    if row is None:
        return None
    content = json.loads(bytes(row[0]).decode())["content"]
    return [content[str(i)] for i in range(len(content))]


def local_rows(area, email):
    """The rows of the course file in a program's save area (its account folder), or None."""
    folder = os.path.join(area, "org.tovarin.planner", email)
    names = [n for n in os.listdir(folder) if n.endswith(".course")] if os.path.isdir(folder) else []
    if len(names) != 1:
        return None
    with open(os.path.join(folder, names[0])) as f:
        content = json.loads(f.readline())["content"]
    return [content[str(i)] for i in range(len(content))]


def wait_stored(t, email, what, holds):
    """The stored rows once they satisfy holds (the upload queue drains every
    90 steps, and the service answers when it has stored)."""
    return wait_rows(lambda: stored_rows(t.service, email), "the service holding " + what, holds)


def wait_rows(read, what, holds, timeout=j.STEP_TIMEOUT):
    """The rows read once they satisfy holds."""
    deadline = time.time() + timeout
    while True:
        rows = read()
        if rows is not None and holds(rows):
            return rows
        if time.time() > deadline:
            raise j.JourneyError(f"never {what} (rows: {rows})")
        time.sleep(j.POLL_INTERVAL)


def done(row):
    """Whether every task of a stored row is ticked (its progress list holds no false)."""
    progress = row[PROGRESS]
    # The written list: a header, then one entry per task; a ticked task is a real 1.
    return isinstance(progress, str) and progress_flags(progress) and all(progress_flags(progress))


def progress_flags(text):
    """The flags of a written progress list (ds_list_write's form: hex, a 4-byte
    kind, a 4-byte count, then per entry a 4-byte type and an 8-byte value)."""
    raw = bytes.fromhex(text)
    count = int.from_bytes(raw[4:8], "little")
    flags, at = [], 8
    for _ in range(count):
        kind = int.from_bytes(raw[at:at + 4], "little")
        value = raw[at + 4:at + 12]
        flags.append(kind in (0, 13) and any(value))
        at += 12
    return flags


def open_week(t, app, days):
    """The week view of the due days (one week): its picture and each day's heading."""
    week, first = tj.open_week(t, app, days)
    heads = [first] + [app.wait_for(f"{d:%A}") for d in days[1:]]
    return week, heads


def open_student_account(t, app, email):
    """From the dashboard: the student's row settings, View/Edit."""
    row = app.wait_for(email[:12], region=(0, 80, 215, 400))
    # The row's settings button stands at the sidebar's right end of the row.
    app.click(195, row.centre[1])
    app.click_word("View/Edit")
    app.wait_for("Sunday")
    app.save("student-account-opened")


def allow_courses_and_calendars(t, app):
    """Tools, Preferences, Student Permissions: Add course and Add/delete calendars ticked, OK."""
    app.click_word("Tools", region=(0, 0, app.width, 30))
    app.click_word("Preferences")
    app.click_word("Student Permissions")
    for caption in ("Add course", "Add/delete calendars"):
        word = app.wait_for(caption)
        app.click(word.left - 15, word.centre[1])
    page = app.wait_still()
    app.save("permissions-ticked", page)
    # The preferences window is narrower than the course editor: its OK stands further left.
    tj.press_until_gone(t, app, "OK", (app.width // 2, app.height - 60, app.width, app.height),
                        "Student Permissions")


def return_to_teacher(t, app):
    """The account header's drop-down, Return to teacher account: the teacher's own account again."""
    # The header (the account's name beside its picture, white on the
    # theme's colour) reads poorly: it is pressed where the sidebar's top draws it.
    app.click(105, 48)
    # The drop-down is as wide as its longest entry: its caption ends whole
    # (a narrower panel cut it at both ends, "turn to teacher accou"; white
    # on the theme's colour, its first word and its box read poorly).
    region = (0, 60, app.width // 2, 400)
    entry = app.wait_for("teacher", region=region)
    menu = app.screenshot()
    app.save("account-menu", menu)
    t.expect(any(j._norm(w.text) == "account" and w.left > entry.right for w in app.words(menu, region)),
             "the drop-down shows \"Return to teacher account\" to its end")
    app.click(*entry.centre)
    app.wait_for("Students", region=(500, 20, app.width, 80))
    app.save("back-to-teacher")


def grade_first_row(t, app, grade):
    """Types a grade into the first assignment's field of the marking view."""
    row = app.wait_for(ASSIGNMENTS[0])
    field = app.wait_for("Grade", region=(row.right, row.top - 10, app.width, row.bottom + 10))
    app.focus(field)
    app.type(grade)
    app.key("Return")
    app.click(app.width // 2, app.height - 100)
    graded = app.wait_still()
    app.save("teacher-graded", graded)


def put_third(t, ann, area, box, picture, ticked):
    """Clicks the third assignment's Completed box so that it is ticked (or
    not): the service holds it so, keeping the grade and the completion, and
    Ann's program, once the service's answer is in (its copy is the stored
    one), holds and draws it so too. The box's colour."""
    week = ann.wait_still()
    colour = click_box(t, ann, week, box, picture)
    stored = wait_stored(t, ANN, f"Ann's third assignment {'ticked' if ticked else 'unticked'}",
                         lambda rows: done(rows[2]) == ticked)
    t.expect(stored[0][GRADE] == 87 and done(stored[1]), "the grade and the completion stay")
    local = wait_rows(lambda: local_rows(area, ANN), "Ann's program holding the service's copy",
                      lambda rows: rows == stored_rows(t.service, ANN))
    t.expect(done(local[2]) == ticked, "Ann's program keeps the third assignment as she left it")
    t.expect(ann.wait_still().getpixel(box) == colour, "Ann's week still draws the box as she left it")
    return colour


def kill_after_grade(t, app, area, name, grade):
    """Types a grade into the named assignment's field of the marking view
    and kills the program (SIGKILL) as soon as its copy of Ann's course file
    holds the grade: the upload queue, drained every 90 steps, has as a rule
    not sent it yet. Whether the service held it already when the program died."""
    row = app.wait_for(name)
    field = app.wait_for("Grade", region=(row.right, row.top - 10, app.width, row.bottom + 10))
    app.focus(field)
    app.type(grade)
    app.key("Return")
    index = ASSIGNMENTS.index(name)
    deadline = time.time() + j.STEP_TIMEOUT
    while True:
        rows = local_rows(area, ANN)
        if rows is not None and rows[index][GRADE] == float(grade):
            break
        if time.time() > deadline:
            raise j.JourneyError(f"the teacher's copy never held the grade {grade} (rows: {rows})")
        time.sleep(0.01)
    app.proc.kill()
    app.proc.wait(10)
    stored = stored_rows(t.service, ANN)
    return stored is not None and stored[index][GRADE] == float(grade)


def refresh_marking(t, app, captions):
    """The students' files downloaded again, as entering the Students tab
    downloads them; the marking view once it shows the captions."""
    def shows(image):
        return all(app.find(image, c) is not None for c in captions)
    app.click_word("Month", region=(500, 20, app.width, 80))
    app.wait_for("Sunday")
    app.click_word("Students", region=(500, 20, app.width, 80))
    app.wait_for("Schedule")
    app.click_word("Assignments", region=(200, 70, app.width, 130))
    return app.wait_until(" and ".join(captions), shows)


def tick_assignment(t, app, week, name, heads, picture, boxed=False):
    """Ticks the Completed box of the planned block of the named assignment
    (the Completed box nearest under its name); failing a reading of the
    name, the topmost block under the heading of its due day. With boxed:
    the picture, the box's point and its new colour."""
    words = app.words(week)
    title = j.find_phrase(words, name)
    if title is None:
        # A narrow block draws no title: its day's heading names it.
        title = heads
        blocks = [w for w in words if w.text.startswith("Compl") and abs(w.centre[0] - heads.centre[0]) < 60]
    else:
        blocks = [w for w in words if w.text.startswith("Compl") and w.top > title.top
                  and abs(w.centre[0] - title.centre[0]) < 90]
    block = min(blocks, key=lambda w: w.top - title.top, default=None)
    if block is None:
        raise j.JourneyError(f"no Completed box under {name!r}")
    box = (block.left - 17, block.centre[1])
    before = week.getpixel(box)
    app.click(*box)
    ticked = app.wait_still()
    app.save(picture, ticked)
    t.expect(ticked.getpixel(box) != before, f"the Completed box of {name!r} is drawn ticked")
    return (ticked, box, ticked.getpixel(box)) if boxed else ticked


class ClickAcrossTakeIn:
    """A click on a Completed box found before, across the moment Ann's
    program takes in the second grade: pressed now, let go by a watcher as
    soon as her program's copy of the course holds the grade (the beat's
    download places the file and the week takes it in within the same
    step), so that the release comes in the first steps after the week made
    its blocks again, whatever the journey does meanwhile on the other
    desktop."""

    def __init__(self, app, area, box):
        import threading
        self.app, self.area, self.box = app, area, box
        self.before = app.screenshot().getpixel(box)
        self.early = self.graded()
        app.press(*box)
        self.pressed = time.time()
        self.came = None
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def graded(self):
        try:
            rows = local_rows(self.area, ANN)
        except ValueError:  # caught while the program writes it
            return False
        return rows is not None and rows[1][GRADE] == 75

    def _watch(self):
        deadline = time.time() + 3 * j.STEP_TIMEOUT
        while not self.graded() and time.time() < deadline:
            time.sleep(0.001)
        self.came = time.time()
        self.app.let_go(settle=0)

    def finish(self, t, picture):
        """Once the grade is on the service: waits for the release; the box's
        colour once the window is still, which must have changed."""
        self.thread.join(3 * j.STEP_TIMEOUT)
        if self.early:
            print("  (her program had taken in the grade before the press this time)")
        elif self.came is not None:
            print(f"  (held {self.came - self.pressed:.1f} s, let go as the grade came in)")
        after = self.app.wait_still()
        self.app.save(picture, after)
        t.expect(self.came is not None, "her program took in the grade while she pressed")
        t.expect(after.getpixel(self.box) != self.before, "the Completed box is drawn changed")
        return after.getpixel(self.box)


def click_box(t, app, week, box, picture):
    """Clicks a Completed box found before (a ticked box's caption is struck
    through and reads poorly); the box's colour once the window is still,
    which must have changed."""
    before = week.getpixel(box)
    app.click(*box)
    after = app.wait_still()
    app.save(picture, after)
    t.expect(after.getpixel(box) != before, "the Completed box is drawn changed")
    return after.getpixel(box)


if __name__ == "__main__":
    sys.exit(j.run("classroom", body))
