"""Two writers of one course: the teacher deletes an assignment while the
student works on a later one.

One service; the teacher's program on one desktop, the student's on
another. The teacher (registered in the window, made a teacher by the
operator, the student's account made on the service with the teacher's
credentials) builds a course of three dated assignments and shares it with
Ann. Ann signs in for the first time and opens her week. The teacher opens
Ann's account, opens the course in the course editor and deletes its first
assignment there ("Delete item"). Before the editor's OK sends the
deletion, Ann ticks the third assignment in her week (the service
acknowledges it): the teacher's program then sends the deletion from the
copy it had before her tick. The service holds the two assignments left
with the tick on the one Ann clicked; Ann's week, without her doing
anything more, no longer shows the deleted assignment and keeps her tick
where she put it; the teacher's view of Ann's account shows the same.
Then wrong passwords tried at Ann's name lock her sign-in out: her next
tick is kept on her computer, her window says once, in her words, that her
changes have not reached the service, and her programs do not try the
refused credential again and again.

Usage: two_writers_journey.py BUILD_DIR
"""

import datetime
import sys
import time

import classroom_journey as cj
import journey as j
import teacher_journey as tj

TEACHER, TEACHER_PASSWORD = tj.TEACHER, tj.TEACHER_PASSWORD
ANN = tj.STUDENTS[0]
COURSE, ASSIGNMENTS = tj.COURSE, tj.ASSIGNMENTS
NAME = 0
# The course editor's list of rows ends left of its scroll bar; each row's
# open/close arrow is the last thing in its header.
EDITOR_LIST_RIGHT, EXPAND_ARROW_X = 430, 414
# A month cell under its day's number is white without a chip; a chip's
# caption and icon put hundreds of pixels darker than this into it.
INK, CHIP_INK = 200, 150
# The service's wrong sign-ins allowed from one address for one name.
LOCKOUT_TRIES = 10
# How long the journey watches Ann's name after the window is closed, and
# the refusals it may see meanwhile: a refused credential is not tried again
# for a long while (each try would count towards a lockout of the right
# password), so at most the other program's first refused question comes.
QUIET_SECONDS, REFUSALS_AFTER_AT_MOST = 40, 1


def body(t):
    teacher_area = t.save_area("teacher")
    ann_area = t.save_area("ann")
    days = cj.one_week_of_school_days(j.today())
    students_desk = t.another_desktop("students-xvfb")

    t.step("the teacher registers and is made a teacher; her student's account is made")
    app = t.start(teacher_area)
    app.register("Grace", "Hopper", TEACHER, TEACHER_PASSWORD)
    app.wait_for("Sunday")
    tj.make_teacher(t, TEACHER)
    tj.close(t, app)
    password = cj.create_student(t.service, ANN)
    app = tj.sign_in_saved(t, teacher_area, "Grace Hopper", TEACHER, TEACHER_PASSWORD)
    tab = app.wait_for("Students", region=(500, 20, app.width, 80))

    t.step("a course of three assignments, shared with Ann")
    tj.build_course(t, app, days)
    tj.share_course(t, app, [ANN], days)

    t.step("Ann signs in for the first time on her computer and opens her week")
    ann = t.start(ann_area, desktop=students_desk)
    tj.first_sign_in(t, ann, ANN, password, "Ann Student")
    week, heads = cj.open_week(t, ann, days)
    week = wait_blocks(ann, heads, 3)

    t.step("the teacher opens Ann's account and the course in the course editor")
    app.click(*tab.centre)
    app.wait_for("Schedule")
    open_student_account(t, app, "Ann Student")
    open_course_editor(t, app)

    t.step("the teacher deletes the first assignment in the editor's window")
    delete_row(t, app, ASSIGNMENTS[0])

    t.step("Ann, her week open with all three, ticks the third; the service acknowledges it")
    ticked, box, colour = cj.tick_assignment(t, ann, week, ASSIGNMENTS[2], heads[2], "ann-ticked-third", boxed=True)
    # The second assignment's box: the same place in the block of its day.
    second = (box[0] - (heads[2].centre[0] - heads[1].centre[0]), box[1])
    unticked = ticked.getpixel(second)
    stored = cj.wait_stored(t, ANN, "Ann's tick", lambda rows: cj.done(rows[2]))
    t.expect([r[NAME] for r in stored] == ASSIGNMENTS, "the service still holds all three before the OK")

    t.step("the teacher's OK sends the deletion from the copy she had before Ann's tick")
    tj.press_until_gone(t, app, "OK", (app.width - 220, app.height - 60, app.width, app.height), "Generate")
    left = ASSIGNMENTS[1:]
    stored = cj.wait_stored(t, ANN, "the deletion beside Ann's tick",
                            lambda rows: [r[NAME] for r in rows] == left)
    t.expect(cj.done(stored[1]), f"the tick stays on {ASSIGNMENTS[2]!r}, the assignment Ann clicked")
    t.expect(not cj.done(stored[0]), f"{ASSIGNMENTS[1]!r} stays not done")

    t.step("Ann's week takes in the deletion by itself and keeps her tick where she put it")
    # The week draws no titles: each assignment is a block on its due day,
    # the deleted one's (the first day's) gone, the others where they were.
    # The blocks come back drawn a step before their Completed boxes: the
    # week is read once both boxes are drawn again, each as Ann left it.
    week = wait_blocks(ann, heads, 2)
    try:
        week = ann.wait_until("the week's Completed boxes drawn again",
                              lambda image: image.getpixel(box) == colour and image.getpixel(second) == unticked)
    except j.JourneyError:
        pass
    ann.save("ann-after-deletion", week)
    t.expect(week.getpixel(box) == colour, f"Ann's week still draws {ASSIGNMENTS[2]!r} ticked")
    t.expect(week.getpixel(second) == unticked, f"Ann's week draws {ASSIGNMENTS[1]!r} not ticked")
    local = cj.wait_rows(lambda: cj.local_rows(ann_area, ANN), "Ann's program holding the service's copy",
                         lambda rows: rows == cj.stored_rows(t.service, ANN))
    t.expect([r[NAME] for r in local] == left and cj.done(local[1]),
             "Ann's program holds the two assignments left, the third ticked")
    month = show_month(t, ann, days)
    ann.save("ann-month-after-deletion", month)
    expect_chips(t, ann, month, days)

    t.step("the teacher's view of Ann's account shows the same")
    # The week is laid out as in Ann's window: her days' headings say where
    # each day's blocks stand.
    app.click_word("Week", region=(500, 20, app.width, 80))
    tj.show_week_of(app, days[0])
    teacher_week = wait_blocks(app, heads, 2)
    app.save("teacher-week-of-ann", teacher_week)
    # Each program chose its own colour for the course: its boxes are told
    # apart from one another, the unticked one as Ann's is.
    t.expect(teacher_week.getpixel(second) == unticked, f"the teacher's window draws {ASSIGNMENTS[1]!r} not ticked")
    t.expect(teacher_week.getpixel(box) != unticked, f"the teacher's window draws {ASSIGNMENTS[2]!r} ticked")
    teacher_rows = cj.wait_rows(lambda: cj.local_rows(teacher_area, ANN), "the teacher's copy of Ann's course",
                                lambda rows: rows == cj.stored_rows(t.service, ANN))
    t.expect([r[NAME] for r in teacher_rows] == left and cj.done(teacher_rows[1]),
             "the teacher's program holds Ann's tick on the third assignment")
    month = show_month(t, app, days)
    app.save("teacher-month-of-ann", month)
    expect_chips(t, app, month, days)

    t.step("Ann's week again; wrong passwords tried at her name lock her sign-in")
    # The week is shown (and what showing it saves sent) before the lockout:
    # the tick below is the first change the service refuses.
    ann.click_word("Week", region=(500, 20, ann.width, 80))
    tj.show_week_of(ann, days[0])
    week = wait_blocks(ann, heads, 2)
    lock_sign_in(t, ANN)

    t.step("Ann ticks the second; her window says once that it has not reached the service")
    cj.click_box(t, ann, week, second, "ann-ticks-while-locked")
    told = ann.wait_for("cannot send your changes")
    said, _ = ann.save("ann-told-not-sent")
    t.expect_words(ann, said, ["did not accept your sign-in", "kept on this computer"])
    cj.wait_rows(lambda: cj.local_rows(ann_area, ANN), "Ann's program holding her second tick",
                         lambda rows: cj.done(rows[0]))
    t.expect(not cj.done(cj.stored_rows(t.service, ANN)[0]), "the service does not hold the tick it refused")
    ann.click_word("Ok", region=(0, told.top, ann.width, ann.height))
    ann.wait_for("cannot send your changes", absent=True)
    # Her upload and the programs' questions about her file do not go again
    # under the refused credential meanwhile; the window is not shown again.
    refused = refusals(t.service, ANN)
    time.sleep(QUIET_SECONDS)
    t.expect(refusals(t.service, ANN) <= refused + REFUSALS_AFTER_AT_MOST,
             "the refused credential is not tried again and again")
    t.expect(not ann.shows("cannot send your changes"), "the lockout is said once")
    ann.save("ann-after-lockout-said")
    tj.close(t, ann)
    tj.close(t, app)


def lock_sign_in(t, email):
    """Wrong passwords tried at the name from this computer's address, as
    many as the service allows: it then refuses every credential check of
    that name from here (the right password too) for the rest of its window."""
    import urllib.request
    for _ in range(LOCKOUT_TRIES):
        body = f"action=login&url={email}(wrong-guess)&key={cj.access_key()}"
        with urllib.request.urlopen(t.service.address + "/php/login.php?", body.encode()) as reply:
            reply.read()


def refusals(service, email):
    """How many credential checks of the name the service has refused as locked so far."""
    with open(service.log_path) as f:
        return f.read().count(f"refused a credential check from a failing address ({email} from")


def wait_blocks(app, heads, count):
    """The week once it draws a planned block under exactly `count` of the
    due days' headings (one block per assignment, on its due day), each
    known by its estimate ("~30 minutes"; a ticked block's struck-through
    caption reads poorly)."""
    def blocks(image):
        words = app.words(image)
        return sum(1 for head in heads
                   if any(w.text.startswith("minute") and abs(w.centre[0] - head.centre[0]) < 60 for w in words))
    return app.wait_until(f"{count} planned blocks", lambda image: blocks(image) == count)


def show_month(t, app, days):
    """The month view of the course's days, once it is still."""
    app.click_word("Month", region=(500, 20, app.width, 80))
    app.wait_for("Sunday")
    tj.show_month_of(t, app, days[0])
    return app.wait_still()


def expect_chips(t, app, month, days):
    """The month's chips: none on the deleted assignment's due day, one on
    each other due day. A chip is told by its ink in the upper part of its
    cell, under the day's number (its caption on the course's own colour,
    and a done one's pale, read unsteadily)."""
    sunday = app.find(month, "Sunday", region=(215, 70, app.width, 110))
    if sunday is None:
        t.expect(False, "the month view's weekday names are read")
        return
    left, top = 215, sunday.bottom + 3
    width, height = (app.width - left) / 7, (app.height - top) / 6
    first = days[0].replace(day=1)
    first -= datetime.timedelta(days=(first.weekday() + 1) % 7)

    def chip(day):
        index = (day - first).days
        x, y = left + (index % 7) * width, top + (index // 7) * height
        return inked_pixels(month, (int(x) + 4, int(y) + 18, int(x + width) - 8, int(y) + 48)) > CHIP_INK
    for name, day in zip(ASSIGNMENTS, days):
        kept = name != ASSIGNMENTS[0]
        t.expect(chip(day) == kept, f"the month {'shows' if kept else 'no longer shows'} {name!r} on its day")


def inked_pixels(image, box):
    """How many pixels of the box are darker than a cell's white (in any channel)."""
    count = 0
    for x in range(max(0, box[0]), min(image.width, box[2])):
        for y in range(max(0, box[1]), min(image.height, box[3])):
            if min(image.getpixel((x, y))[:3]) < INK:
                count += 1
    return count


def open_student_account(t, app, name):
    """From the dashboard: the student's row (by the name she chose) settings, View/Edit."""
    row = app.wait_for(name, region=(0, 80, 215, 400))
    app.click(195, row.centre[1])
    app.click_word("View/Edit")
    app.wait_for("Sunday")
    app.save("student-account-opened")


def open_course_editor(t, app):
    """The course's row settings in the sidebar of the student's account, Edit: the course editor."""
    row = app.wait_for(COURSE, region=(0, 80, 215, 400))
    app.click(195, row.centre[1])
    app.click_word("Edit")
    app.wait_for("Generate", region=(450, 45, app.width, 90))
    app.click_word("Edit", region=(450, 45, app.width, 90))
    editor = app.wait_still()
    app.save("course-editor-opened", editor)
    t.expect_words(app, editor, ASSIGNMENTS)


def delete_row(t, app, name):
    """Opens the named row of the course editor with its arrow (at the right
    end of the row's header, beside the list's scroll bar) and presses its
    "Delete item"."""
    row = app.wait_for(name, region=(0, 90, EDITOR_LIST_RIGHT, app.height - 60))
    app.click(EXPAND_ARROW_X, row.centre[1])
    app.click_word("Delete item")
    app.wait_for(name, region=(0, 90, app.width, app.height - 60), absent=True)
    editor = app.wait_still()
    app.save("course-editor-deleted", editor)
    t.expect_words(app, editor, [a for a in ASSIGNMENTS if a != name])


if __name__ == "__main__":
    sys.exit(j.run("two_writers", body))
