"""A teacher's classroom, through the real window.

Two save areas (the teacher's computer and a student's), one web service.
The teacher registers, is made a teacher on the service and signs in again
from the saved account: the Students tab and the add-course button are there.
She adds two students from the dashboard (each one's first password is read
off the window), builds a course of three assignments with due dates in the
course editor and shares it with both. On the student's computer the student
signs in with that password, walks through the first-login wizard, finds the
course in the sidebar and its work planned in the week view, and ticks one
assignment done. Back on the teacher's computer the dashboard shows that
progress; she grades the assignment, which pushes the grade to the student,
and the student sees the grade.

Usage: teacher_journey.py BUILD_DIR
"""

import ctypes
import ctypes.util
import datetime
import itertools
import math
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

import journey as j

TEACHER = "grace.hopper@example.org"
TEACHER_PASSWORD = "compiler1"
STUDENTS = ["ann.student@example.org", "ben.student@example.org"]
COURSE = "Chemistry"
ASSIGNMENTS = ["Lab report", "Titration", "Periodic table"]
# The service makes a student's first password from letters and digits that
# cannot be mistaken for each other (no I, l, 1, O or 0).
PASSWORD_LETTERS = set("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789")


def body(t):
    teacher_area = t.save_area("teacher")
    student_area = t.save_area("student")
    days = school_days(j.today(), 3)

    t.step("the teacher registers")
    app = t.start(teacher_area)
    app.register("Grace", "Hopper", TEACHER, TEACHER_PASSWORD)
    app.wait_for("Sunday")
    app.save("teacher-registered")
    t.expect(not app.shows("Students", region=(500, 20, app.width, 80)),
             "a new account has no Students tab before it is made a teacher")

    t.step("the service makes her a teacher; she signs in again from the saved account")
    make_teacher(t, TEACHER)
    close(t, app)
    app = sign_in_saved(t, teacher_area, "Grace Hopper", TEACHER, TEACHER_PASSWORD)
    tab = app.wait_for("Students", region=(500, 20, app.width, 80))
    dashboard = app.save("teacher-dashboard")[0]
    t.expect_words(app, dashboard, ["Progress", "Grades", "Schedule", "Assignments"])
    app.click_word("Month", region=(500, 20, app.width, 80))
    app.wait_for("Sunday")
    month = app.wait_still()
    app.save("teacher-month", month)
    # The caption is shortened to "Add Course..." when the sidebar is too narrow for it.
    sidebar = app.words(month, region=(0, app.height // 2, 215, app.height))
    t.expect(j.find_phrase(sidebar, "Add Course Template") is not None
             or j.find_phrase(sidebar, "Add Course...") is not None,
             "the teacher's sidebar offers Add Course Template")

    t.step("two students added from the dashboard; each first password read off the window")
    app.click(*tab.centre)
    app.wait_for("Schedule")
    passwords = {}
    for email in STUDENTS:
        press_sidebar_button(app, "Add Student", from_bottom=1)
        field = app.wait_for("Email address/username")
        app.save("add-student")
        app.focus(field)
        app.type(email)
        app.click_word("OK")
        app.wait_for("Create student account")
        # The message window fades in and takes its height from its text: read it once it is still.
        created = app.wait_still()
        app.save("student-created", created)
        passwords[email] = read_password_again(t, app, created, email)
        t.expect_words(app, created, [f"Email Address: {email}"])
        app.click_word("Ok")
        app.wait_for("Create student account", absent=True)
    listed = app.wait_still()
    app.save("students-listed", listed)
    for email in STUDENTS:
        t.expect(j.find_phrase(app.words(listed, region=(0, 80, 215, 300)), email[:12]) is not None,
                 f"{email} is listed in the dashboard's sidebar")

    t.step("a course of three assignments with due dates in the course editor")
    build_course(t, app, days)

    t.step("shared with both students")
    share_course(t, app, STUDENTS, days)
    close(t, app)

    t.step("on the student's computer: sign in with the first password")
    student = t.start(student_area)
    first_sign_in(t, student, STUDENTS[0], passwords[STUDENTS[0]], "Ann Student")
    month = student.wait_still()
    student.save("student-month", month)
    t.expect_words(student, month, [COURSE], region=(0, 80, 215, 400))

    t.step("the student's week: the course's work planned, one assignment ticked done")
    week, day_head = open_week(t, student, days)
    blocks = [w for w in student.words(week) if w.text.startswith("Compl")]
    shown = sum(1 for d in days if d <= days[0] + datetime.timedelta(days=6 - days[0].weekday()))
    t.expect(len(blocks) >= shown, f"{shown} planned blocks with a Completed box are drawn (found {len(blocks)})")
    tick_completed(t, student, week, day_head, "student-ticked")
    # The controller posts its upload queue every 90 steps: give it one round before closing.
    time.sleep(4)
    close(t, student)

    t.step("back on the teacher's computer: the dashboard shows the progress")
    app = sign_in_saved(t, teacher_area, "Grace Hopper", TEACHER, TEACHER_PASSWORD)
    app.wait_for("Students", region=(500, 20, app.width, 80))
    app.click_word("Progress", region=(200, 70, app.width, 130))
    progress = app.wait_still()
    app.save("teacher-progress", progress)
    # The teacher knows a student by the name the student chose in the wizard.
    t.expect_words(app, progress, [COURSE, "33%", "Ann Student"])

    t.step("the teacher grades the ticked assignment, which pushes the grade")
    app.click_word("Assignments", region=(200, 70, app.width, 130))
    marking = app.wait_for_image("Needs Marking")
    app.save("teacher-marking", marking)
    # Ben has never signed in, so has planned nothing: nothing of his is overdue.
    t.expect_words(app, marking, ["Needs Marking (1)", "Overdue (0)"])
    row = app.wait_for(ASSIGNMENTS[0])
    grade = app.wait_for("Grade", region=(row.right, row.top - 10, app.width, row.bottom + 10))
    app.focus(grade)
    app.type("87")
    app.key("Return")
    # A press on an empty stretch puts the field's tooltip away.
    app.click(app.width // 2, app.height - 100)
    graded = app.wait_still()
    app.save("teacher-graded", graded)
    # The grade's field, read as digits alone (its letter and check box beside it read as noise).
    # Two digits with no word around them read unsteadily: a few crops and
    # sizes, and one reading of 87 is enough.
    reads = [read_line(graded.crop(box), scale, letters="0123456789")
             for box in ((grade.left - 2, row.top - 4, grade.right + 4, row.bottom + 5),
                         (grade.left, row.top - 6, grade.left + 57, row.bottom + 6))
             for scale in (2, 3, 4, 5)]
    t.expect("87" in reads, f"the grade field shows 87 (read {reads})")
    t.expect(not app.shows("Grade", region=(row.right, row.top - 10, app.width, row.bottom + 10)),
             "the grade field no longer shows its placeholder")
    # The filter captions count the new mark at once.
    t.expect_words(app, graded, ["Marked (1)", "Not marked (5)"])
    time.sleep(4)
    close(t, app)

    t.step("the student sees the grade")
    student = sign_in_saved(t, student_area, "Ann Student")
    show_week_of(student, days[0])
    day_head = student.wait_for(f"{days[0]:%A}")
    week = student.wait_still()
    student.save("student-grade", week)
    t.expect_words(student, week, ["grade: 87%"],
                   region=(day_head.left - 40, day_head.bottom, day_head.right + 40, student.height))
    close(t, student)


def build_course(t, app, days, course=COURSE, assignments=ASSIGNMENTS):
    """From the month view: a new course in the course editor, named, with
    one assignment per day due on that day, all rows collapsed."""
    app.click_word("Month", region=(500, 20, app.width, 80))
    app.wait_for("Sunday")
    press_sidebar_button(app, "Add Course", from_bottom=2)
    app.wait_for("Generate", region=(450, 45, app.width, 90))
    app.click_word("Edit", region=(450, 45, app.width, 90))
    app.focus(app.wait_for("Add course name"))
    app.type(course)
    for i, (name, day) in enumerate(zip(assignments, days)):
        if i:
            app.click_word("Collapse All")
        app.click_word("Insert assignment")
        app.type(name)
        set_due_date(app, day)
    app.click_word("Collapse All")
    editor = app.wait_still()
    app.save("course-editor", editor)
    t.expect_words(app, editor, list(assignments) + [f"(Last day: {days[-1]:%b} {days[-1].day}, {days[-1].year})"])


def share_course(t, app, emails, days, course=COURSE):
    """From the course editor: the course added to each student's account on
    the Share page, then OK back to the month view with its chips."""
    app.click_word("Share", region=(780, 45, app.width, 90))
    for email in emails:
        row = app.wait_for(email)
        app.click_word("Add to student's account", region=(400, row.top - 8, app.width - 30, row.bottom + 8))
        # "Not shared" holds "Shared" as the words are matched, so the row has
        # turned only once the "Not" is gone from it.
        state = (row.right, row.top - 8, app.width, row.bottom + 8)
        app.wait_until(f"{email}'s row reading Shared",
                       lambda image: app.find(image, "Shared", state) is not None
                       and app.find(image, "Not shared", state) is None)
    app.save("course-shared")
    t.expect(not app.shows("Not shared", region=(0, 120, app.width, 300)), "every student's row reads Shared")
    press_until_gone(t, app, "OK", (app.width - 220, app.height - 60, app.width, app.height), "Generate")
    show_month_of(t, app, days[0])
    month = app.wait_still()
    app.save("course-in-month", month)
    t.expect_words(app, month, [course])
    expect_chips_on_due_days(t, app, month, days)


def first_sign_in(t, student, email, password, name):
    """A teacher-made student's first sign-in on the login form, through the
    first-login wizard (a colour, the name, no picture) to the month view."""
    email_field = student.wait_for("Email")
    student.focus(email_field)
    student.type(email)
    password_field = student.wait_for("Password")
    student.focus(password_field)
    student.type(password)
    student.save("student-login-typed")
    student.click_word("Login", region=(0, password_field.bottom + 5, student.width, student.height))
    first = student.wait_for_any(["Pick a color", "Sunday"])
    if first.text == "Pick a color":
        student.save("student-wizard")
        student.click_word("Next")
        # The page's title also reads "your name": the field is the line under it.
        title = student.wait_for("What's your name")
        field = student.wait_for("Your name", region=(0, title.bottom + 2, student.width, title.bottom + 60))
        student.focus(field)
        student.type(name)
        box = (field.left - 10, field.top - 8, field.left + 320, field.bottom + 8)
        t.expect(wait_shows(student, name, box), "the wizard's name field draws the typed name")
        student.save("student-wizard-name")
        student.click_word("Next")
        student.wait_for("pick a custom profile image")
        student.save("student-wizard-done")
        student.click_word("Done")
    student.wait_for("Sunday")


def week_shown(today):
    """The Monday and the Sunday of the week the week view opens on: today's
    week, but on a Sunday the one that starts the next day."""
    if today.weekday() == 6:
        start = today + datetime.timedelta(days=1)
    else:
        start = today - datetime.timedelta(days=today.weekday())
    return start, start + datetime.timedelta(days=6)


def week_title(today):
    """The part of the week view's title that names its days: "14 - 20" in one
    month, "28 - January" across two."""
    return title_of_week(week_shown(today)[0])


def title_of_week(start):
    """The days part of the title of the week from the Monday start."""
    end = start + datetime.timedelta(days=6)
    return f"{start.day} - {end.day}" if start.month == end.month else f"{start.day} - {end:%B}"


def open_week(t, student, days):
    """The week view of the first due day; its picture and that day's heading."""
    student.click_word("Week", region=(500, 20, student.width, 80))
    show_week_of(student, days[0])
    # The day's name is read only once the week view is up: the month view
    # still on screen names the same weekday over another column, and a tick
    # under that column lands on the next day's block.
    monday = max(week_shown(j.today())[0], days[0] - datetime.timedelta(days=days[0].weekday()))
    student.wait_until(f"the week of {monday}", lambda image: shows_week(student, image, monday))
    day_head = student.wait_for(f"{days[0]:%A}")
    week = student.wait_still()
    student.save("student-week", week)
    return week, day_head


def show_week_of(app, day):
    """Steps the week view on to the week of the day, when it shows an
    earlier one: it opens on the week it shows for today."""
    start = week_shown(j.today())[0]
    wanted = day - datetime.timedelta(days=day.weekday())
    if wanted <= start:
        return
    holder = {}

    def titled(image):
        holder["at"] = next((s for s in (start, wanted) if shows_week(app, image, s)), None)
        return holder["at"] is not None
    app.wait_until(f"the week of {start} or {wanted}", titled)
    if holder["at"] == wanted:
        return
    while start < wanted:
        start += datetime.timedelta(days=7)
        press_forward(app)
        app.wait_until(f"the week of {start}", lambda image: shows_week(app, image, start))


def shows_week(app, image, start):
    """Whether the week view's title names the week from the Monday start:
    "21 - 27" in one month, "26 - May 2" across two. The title's bold short
    month names are read a letter off ("May" as "pay"), which a phrase of
    three letters does not forgive: a month name one edit away is taken."""
    end = start + datetime.timedelta(days=6)
    wanted = [str(start.day)] + ([] if start.month == end.month else [f"{end:%B}".lower()]) + [str(end.day)]
    for scale in (2, 3):
        words = [j._norm(w.text) for w in sorted(app.words(image, WEEK_TITLE, scale), key=lambda w: w.left)]
        words = [w for w in words if w]
        # A dash read as one word with the days beside it ("21-27").
        if "".join(wanted) in "".join(words):
            return True
        for i in range(len(words) - len(wanted) + 1):
            if all(read == want or (not want.isdigit() and j._distance(read, want) <= 1)
                   for read, want in zip(words[i:i + len(wanted)], wanted)):
                return True
    return False


# Where the views' titles stand: right of the Today, back and forward buttons.
WEEK_TITLE = (330, 25, 720, 75)
# The forward button of the days, week, month and year views' navigation row.
FORWARD_BUTTON = (387, 49)


def press_forward(app):
    """Presses the navigation row's forward button: the next week, month or year."""
    app.click(*FORWARD_BUTTON)


def month_shown(app, image, region):
    """The (year, month) whose name and year the region shows ("January 2027"), or None."""
    words = app.words(image, region)
    for year in range(j.today().year - 1, j.today().year + 2):
        for month in range(1, 13):
            if j.find_phrase(words, f"{datetime.date(year, month, 1):%B %Y}") is not None:
                return year, month
    return None


def show_month_of(t, app, day):
    """Steps the month view from today's month to the day's with its forward
    button, as a person would to see a due day of the next month. The view
    opens on the month of the day the view before it showed: today's, or the
    day's own after a week view was moved to the day's week."""
    shown = j.today().replace(day=1)
    while (shown.year, shown.month) < (day.year, day.month):
        if wait_for_month_title(app, shown, day) == day:
            return
        press_forward(app)
        shown = (shown + datetime.timedelta(days=31)).replace(day=1)
    wait_for_month_title(app, shown)


def wait_for_month_title(app, day, other=None):
    """Waits until the month view's title names the day's month (or the other
    day's, when one is given): "December 2026", or "Dec 2026" where the
    header has less room (a teacher's, with its Students tab). Returns the
    day whose month it names."""
    days = [day] + ([other] if other else [])
    names = {d: [f"{d:%B %Y}", f"{d:%b %Y}"] for d in days}
    found = []

    def named(image):
        found[:] = [d for d in days if any(app.find(image, n, MONTH_TITLE) for n in names[d])]
        return bool(found)

    app.wait_until(" or ".join(n for d in days for n in names[d]), named)
    return found[0]


def back_to_today(app):
    """Presses the navigation row's Today button: the view shows today's month again."""
    app.click_word("Today", region=TODAY_BUTTON)
    wait_for_month_title(app, j.today())


# The month view's title: the month's name and year.
MONTH_TITLE = (330, 25, 720, 75)
TODAY_BUTTON = (215, 25, 330, 75)


def tick_completed(t, student, week, day_head, picture):
    """Ticks the Completed box of the topmost planned block under a day's heading."""
    blocks = [w for w in student.words(week) if w.text.startswith("Compl")]
    block = min((w for w in blocks if abs(w.centre[0] - day_head.centre[0]) < 60),
                key=lambda w: w.top, default=None)
    if block is None:
        raise j.JourneyError(f"no planned block under {day_head.text}")
    box = (block.left - 17, block.centre[1])
    before = week.getpixel(box)
    student.click(*box)
    ticked = student.wait_still()
    student.save(picture, ticked)
    t.expect(ticked.getpixel(box) != before, "the Completed box is drawn ticked")
    return ticked


def make_teacher(t, email):
    """The operator's make-teacher, run again (as it asks) until the account's
    account.info has reached the service: the program sends it in the
    background after registering, so on a busy machine the month view can be
    shown before it has arrived."""
    deadline = time.time() + j.STEP_TIMEOUT
    while True:
        try:
            return t.service.admin("make-teacher", email)
        except j.JourneyError as e:
            if "has no account.info yet" not in str(e) or time.time() > deadline:
                raise
            time.sleep(0.5)


def close(t, app, wait=60):
    """Closes the window as its close box does; the program must end with 0.

    A close request that the program lets go (it keeps running its frames)
    is recorded and sent once more, so that the journey goes on to show
    what comes after."""
    if app.proc.poll() is None:
        app.request_close()
        try:
            app.proc.wait(wait)
        except subprocess.TimeoutExpired:
            t.expect(False, "one close request ends tovarin (it was still running after "
                            f"{wait} s; a second request was sent)")
            app.save("close-ignored")
    t.expect(app.close() == 0, "tovarin ended with 0")


def expect_chips_on_due_days(t, app, month, days):
    """A course chip stands in the month view's cell of each due day, and in
    no cell of the days between them that are not due days.

    The grid is six rows of seven days under the weekday names, from the
    Sunday on or before the 1st; a chip is a run of the course's saturated
    colour in the upper part of a cell, under its day number."""
    sunday = app.find(month, "Sunday", region=(215, 70, app.width, 110))
    if sunday is None:
        t.expect(False, "the month view's weekday names are read")
        return
    left, top = 215, sunday.bottom + 3
    width, height = (app.width - left) / 7, (app.height - top) / 6
    first = days[0].replace(day=1)
    first -= datetime.timedelta(days=(first.weekday() + 1) % 7)
    day = days[0]
    while day <= days[-1]:
        index = (day - first).days
        x, y = left + (index % 7) * width, top + (index // 7) * height
        band = (int(x) + 4, int(y) + 18, int(x + width) - 8, int(y) + 48)
        due = day in days
        t.expect((coloured_pixels(month, band) > 150) == due,
                 f"{day:%a %b} {day.day} {'has' if due else 'has no'} assignment chip")
        day += datetime.timedelta(days=1)


def coloured_pixels(image, box):
    """How many pixels of the box are strongly coloured (not white, grey or black)."""
    count = 0
    for x in range(max(0, box[0]), min(image.width, box[2])):
        for y in range(max(0, box[1]), min(image.height, box[3])):
            r, g, b = image.getpixel((x, y))[:3]
            if max(r, g, b) - min(r, g, b) > 60:
                count += 1
    return count


def school_days(today, count):
    """The first count days from Monday to Friday after today that lie in one
    month: today's while it has that many left, else the next month's first
    (a course's work is then due there, and its chips are looked for in
    that month's grid)."""
    days, day = [], today
    while len(days) < count:
        day += datetime.timedelta(days=1)
        if days and day.month != days[0].month:
            days = []
        if day.weekday() < 5:
            days.append(day)
    return days


def sign_in_saved(t, area, name, email=None, password=None):
    """Starts Tovarin on a save area and signs in from its saved account.

    An account the computer knows as a teacher's keeps no password there:
    after its circle is clicked the login form shows its address and waits
    for the password, which is typed and Login pressed."""
    app = t.start(area)
    account = app.wait_for(name)
    app.save("saved-account")
    app.click(*account.centre)
    signed_in = ["Sunday", "Schedule", "Today"]
    asked = j._norm(email or "")[:10]
    state = {}

    def settled(image):
        words = app.words(image)
        if any(j.find_phrase(words, phrase) for phrase in signed_in):
            state["in"] = True
            return True
        return bool(asked) and any(j._norm(w.text).startswith(asked) for w in words)
    app.wait_until("the signed-in view or the password asked for", settled)
    if not state.get("in"):
        if password is None:
            raise j.JourneyError(f"{name} was asked for a password")
        app.save("password-asked")
        field = app.wait_for("Password", region=(0, account.bottom, app.width, app.height))
        app.focus(field)
        app.type(password)
        app.click_word("Login", region=(0, field.bottom + 5, app.width, app.height))
        app.wait_for_any(signed_in)
    return app


def press_sidebar_button(app, caption, from_bottom):
    """Presses one of the add buttons at the foot of the sidebar.

    They are stacked from the window's bottom edge up, one control high with a
    gap; when the caption can be read the click goes on it."""
    sidebar = (0, app.height // 2, 215, app.height)
    word = j.find_phrase(app.words(region=sidebar), caption)
    app.journey.expect(word is not None, f"the sidebar's {caption!r} button is drawn")
    if word is not None:
        app.click(*word.centre)
    else:
        app.click(107, app.height - 25 - (from_bottom - 1) * 45)


def wait_shows(app, phrase, region, timeout=20):
    """Whether the region shows the phrase within timeout seconds."""
    try:
        app.wait_for(phrase, region=region, timeout=timeout)
        return True
    except j.JourneyError:
        return False


def press_until_gone(t, app, caption, region, gone, tries=3):
    """Presses a button until the window stops showing gone; a press that needs a
    second try is recorded (under a heavy load the window has let a click go)."""
    for attempt in range(tries):
        try:
            app.click_word(caption, region=region, timeout=5)
        except j.JourneyError:
            # A light caption on a light course colour can defeat the reading:
            # the button is then found as the filled box it is.
            app.click(*foot_button(app, app.screenshot(), caption))
        try:
            app.wait_for(gone, absent=True, timeout=30)
            t.expect(attempt == 0, f"one press of {caption!r} closes {gone!r} (took {attempt + 1})")
            return
        except j.JourneyError:
            app.save("pressed-again")
    raise j.JourneyError(f"{caption!r} pressed {tries} times and {gone!r} is still shown")


def foot_button(app, image, caption):
    """The middle of a dialog's foot button, OK or Cancel, found by its filled box.

    Along a line through the foot row, from the right edge leftwards, the
    buttons are the first two runs of coloured pixels wider than 40: Cancel,
    then OK."""
    y = app.height - 30
    runs, start = [], None
    for x in range(app.width - 1, app.width - 320, -1):
        r, g, b = image.getpixel((x, y))[:3]
        filled = max(r, g, b) - min(r, g, b) > 40 or max(r, g, b) < 120
        if filled and start is None:
            start = x
        elif not filled and start is not None:
            if start - x > 40:
                runs.append((x + start) // 2)
            start = None
    if len(runs) < 2:
        raise j.JourneyError(f"no {caption!r} button is drawn in the dialog's foot")
    return (runs[1] if caption.upper() == "OK" else runs[0], y)


def set_due_date(app, day):
    """Opens the expanded assignment's due-date picker, steps its month with
    its arrows to the day's (it opens on today's, or on an earlier row's due
    day) and picks the day."""
    button = app.wait_for("No due date", region=(15, 90, 430, app.height - 50))
    app.click(*button.centre)
    below = (15, button.bottom, 430, app.height - 50)
    wanted = (day.year, day.month)
    holder = {}

    def titled(image, other_than=None):
        holder["shown"] = month_shown(app, image, below)
        return holder["shown"] is not None and holder["shown"] != other_than
    image = app.wait_until("the date picker's month", titled)
    for _ in range(MAX_MONTH_STEPS):
        shown = holder["shown"]
        if shown == wanted:
            break
        title = app.find(image, f"{datetime.date(*shown, 1):%B %Y}", below)
        previous, following = picker_arrows(image, title)
        app.click(*(following if wanted > shown else previous))
        image = app.wait_until(f"the date picker's month after {shown}", lambda im: titled(im, shown))
    else:
        raise j.JourneyError(f"the date picker never showed {day:%B %Y} (it shows {holder['shown']})")
    title = app.find(image, f"{day:%B %Y}", below)
    app.click(*day_cell(app, image, title, day))
    chosen = f"{day.day}, {day.year}"
    app.wait_for(chosen, region=(15, button.top - 5, 430, button.bottom + 5))
    app.click(*button.centre)
    app.wait_for(f"{day:%B %Y}", region=below, absent=True)


# A due day lies at most this many months from the month a picker opens on.
MAX_MONTH_STEPS = 3
# The picker's arrows and outline are drawn in the accent colour, darker than
# this in every channel.
PICKER_INK = 150
# Wider than the dropdown's outline: an arrow's chevron.
ARROW_WIDTH = 4


def picker_arrows(image, title):
    """The middles of the open date picker's back and forward arrows: the
    first two runs of dark columns right of its title, on the title's line
    (the dropdown's outline after them is a thinner run)."""
    px = image.convert("RGB").load()
    top, bottom = title.top - 4, title.bottom + 4
    runs, start = [], None
    for x in range(title.right + 3, min(image.width, title.right + 200)):
        inked = any(max(px[x, y]) < PICKER_INK for y in range(top, bottom))
        if inked and start is None:
            start = x
        elif not inked and start is not None:
            if x - start >= ARROW_WIDTH:
                runs.append((start + x) // 2)
            start = None
    if len(runs) < 2:
        raise j.JourneyError(f"no month arrows are drawn right of the date picker's {title.text!r}")
    return (runs[0], title.centre[1]), (runs[1], title.centre[1])


def day_cell(app, image, title, day):
    """The middle of the day's cell in the open date picker's grid of six
    weeks, from the Sunday on or before the 1st of the month its title names.

    A small number such as 4 is not read reliably on its own, and a number
    can stand twice in the grid (the 30th of the month before, the 1st of the
    next): the cell is found from the dropdown's shape instead. The two
    arrows stand side by side, each a square as high as the title row, the
    forward one at the dropdown's right edge; the header (title row and
    weekday letters) is one and two thirds of an arrow high, the dropdown as
    high as it is wide less two thirds of an arrow, and the grid under the
    header is seven columns by six rows. The left edge is the outline met
    going left from the title."""
    (back, y), (forward, _) = picker_arrows(image, title)
    arrow = forward - back
    right = forward + arrow / 2
    top = y - arrow / 2
    px = image.convert("RGB").load()
    left = next((x for x in range(title.left - 2, title.left - 16, -1)
                 if any(max(px[x, v]) < PICKER_INK for v in range(title.top, title.bottom))), title.left - 6)
    width = right - left
    line = arrow / 1.5
    header = 2.5 * line
    row = (width - line - header) / 6
    first = day.replace(day=1)
    first -= datetime.timedelta(days=(first.weekday() + 1) % 7)
    index = (day - first).days
    return (round(left + width / 7 * (index % 7 + 0.5)), round(top + header + row * (index // 7 + 0.5)))


def read_password_again(t, app, image, email, readings=3):
    """The first password, read again off a fresh picture of the window when a reading matches nothing.

    A picture taken on a loaded machine can catch the window between two
    drawings (the message still fading in, the line half drawn): a person
    who cannot make out the password looks again. Each picture that could
    not be read is kept beside the journey's others."""
    for attempt in range(readings):
        try:
            # A reading that matched nothing is tried again keeping more
            # drawings of the line at each letter.
            return read_password(t, app, image, email, beam=FONT_BEAM * (1 + 3 * attempt))
        except j.JourneyError as failed:
            app.save("password-unread", image)
            if attempt == readings - 1:
                raise failed
            image = app.wait_still()


def read_password(t, app, image, email, beam=None):
    """The first password shown on the student-created window, as a person reads it off.

    Tesseract reads a random password letter by letter with no words to lean
    on, and mixes up letters whose capital and small forms share a shape
    (c/C, s/S, v/V, ...). A person tells those apart by their height, and so
    does this: each glyph of the line is measured against the label's capital
    and tall small letter, and a reading's letters take the case (or, for
    g/9, the character) their glyph's height says. Each reading so corrected,
    and then each of its variants in the characters still confused (5/S, 2/Z,
    8/B, ...), is tried against the account's verifier in the service's store;
    the first that matches is the password. A window that shows some other
    text matches none, and the journey stops there."""
    words = app.words(image)
    label = next((w for w in words if w.text.lower() == "password:"), None)
    ok = j.find_phrase(words, "Ok")
    if label is None or ok is None:
        raise j.JourneyError("the student-created window shows no password line")
    line = image.crop((label.right + 2, label.top - 5, ok.right + 4, label.bottom + 6))
    readings = []
    for scale in (3, 4, 2, 5, 6):
        read = read_line(line, scale)
        if read and read not in readings:
            readings.append(read)
    levels = letter_levels(image.crop((label.left, label.top - 5, label.right, label.bottom + 6)))
    glyphs = glyph_extents(j.ink(line), PASSWORD_LENGTH)
    if levels and glyphs:
        readings = [shaped(r, glyphs, levels) if len(r) == PASSWORD_LENGTH else r for r in readings]
    # The likeliest readings by the font first (they match each glyph's shape
    # and place, with no word to guess), then tesseract's.
    readings = read_by_font(image, label, ok, beam or FONT_BEAM) + readings
    verifier = stored_verifier(t.service, email)
    tried = set()
    for candidate in password_candidates(readings):
        if candidate in tried:
            continue
        tried.add(candidate)
        if password_matches(verifier, candidate):
            # The window shows it: a reading is at most two characters off.
            t.expect(min(j._distance(r, candidate) for r in readings) <= 2,
                     f"the window shows the first password ({readings} for {candidate!r})")
            return candidate
        if len(tried) >= MAX_PASSWORD_TRIES:
            break
    raise j.JourneyError(f"no reading of the first password of {email} matches the account ({readings})")


FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BEAM = 24
FONT_GLYPH_MARGIN = 4


def font_file():
    """DejaVu Sans as fonts-dejavu-core installs it: the face the window's text is drawn from."""
    if not os.path.exists(FONT_FILE):
        raise j.JourneyError(f"{FONT_FILE} is missing (scripts/setup installs fonts-dejavu-core)")
    return FONT_FILE


def read_by_font(image, label, ok, beam=None):
    """The password line read by drawing it: the likeliest passwords, best first.

    The window draws "Password: " and the password as one line of DejaVu Sans,
    each glyph at a whole pixel, advanced by its width rounded. The label's
    part fixes the size, the place and the rule of advancing (the one that
    draws "Password: " closest to the window's own); then the password is
    grown a character at a time, keeping the drawings of the line that differ
    least from the window. Unlike tesseract this needs no word to lean on, and
    tells c from C and ff from TT by shape and place. Each glyph is drawn once
    and laid onto the line where it falls."""
    from PIL import ImageDraw, ImageFont, ImageStat
    crop = image.crop((label.left - 4, label.top - 6, ok.right + 4, label.bottom + 8))
    r, g, b = crop.convert("RGB").split()
    darkest = ImageChops.invert(ImageChops.darker(ImageChops.darker(r, g), b))
    floor = sorted(darkest.getdata())[len(darkest.getdata()) // 2]
    ink = darkest.point(lambda v: max(0, v - floor))
    width, height = crop.size
    path = font_file()
    margin = FONT_GLYPH_MARGIN
    glyphs = {}

    def glyph(size, c):
        """The glyph drawn with its pen at (margin, 0), and its advance."""
        key = (size, c)
        if key not in glyphs:
            font = ImageFont.truetype(path, size)
            picture = Image.new("L", (int(font.getlength(c)) + 2 * margin + 4, height), 0)
            ImageDraw.Draw(picture).text((margin, 0), c, fill=255, font=font)
            glyphs[key] = (picture, font.getlength(c))
        return glyphs[key]

    def lay(line, x, size, c, dy):
        """The line with one more glyph laid at pen position x (pixels may only grow darker)."""
        picture, _ = glyph(size, c)
        left = x - margin
        box = (left, dy, left + picture.width, dy + height)
        out = line.copy()
        out.paste(ImageChops.lighter(line.crop(box), picture), box[:2])
        return out

    def difference(picture, upto=None):
        diff = ImageChops.difference(picture, ink)
        if upto is not None:
            diff = diff.crop((0, 0, upto, height))
        return ImageStat.Stat(diff).sum[0]

    steps = {"round": round, "floor": math.floor, "ceil": math.ceil}
    label_width = label.right - label.left + 6
    best = None
    for name, step in steps.items():
        for size in range(14, 20):
            for dx in range(0, 9):
                for dy in range(-6, 6):
                    line, x = Image.new("L", (width, height), 0), dx
                    for c in "Password: ":
                        line = lay(line, x, size, c, dy)
                        x += step(glyph(size, c)[1])
                    fit = (difference(line, label_width), size, dx, dy, name)
                    if best is None or fit < best:
                        best = fit
    _, size, dx, dy, name = best
    step = steps[name]
    line, x = Image.new("L", (width, height), 0), dx
    for c in "Password: ":
        line = lay(line, x, size, c, dy)
        x += step(glyph(size, c)[1])
    beams = [("", line, x)]
    for _ in range(PASSWORD_LENGTH):
        grown = []
        for text, picture, pen in beams:
            for c in sorted(PASSWORD_LETTERS):
                drawn = lay(picture, pen, size, c, dy)
                grown.append((difference(drawn), text + c, drawn, pen + step(glyph(size, c)[1])))
        grown.sort(key=lambda g: (g[0], g[1]))
        beams = [(text, picture, pen) for _, text, picture, pen in grown[:beam or FONT_BEAM]]
    return [text for text, _, _ in beams]


def ink_columns(ink):
    """The runs of columns of a black-on-white image that hold ink, as (left, right) pairs."""
    px = ink.load()
    inked = [any(px[x, y] == 0 for y in range(ink.height)) for x in range(ink.width)]
    runs, x = [], 0
    while x < ink.width:
        if inked[x]:
            start = x
            while x < ink.width and inked[x]:
                x += 1
            runs.append((start, x))
        else:
            x += 1
    return runs


def ink_rows(ink, left, right):
    """The first and last rows holding ink between two columns."""
    px = ink.load()
    rows = [y for y in range(ink.height) if any(px[x, y] == 0 for x in range(left, right))]
    return (rows[0], rows[-1]) if rows else None


def ink_blobs(ink):
    """The 8-connected patches of ink, as [left, right, top, bottom, pixels] (right and bottom exclusive)."""
    px = ink.load()
    seen = set()
    blobs = []
    for x0 in range(ink.width):
        for y0 in range(ink.height):
            if px[x0, y0] != 0 or (x0, y0) in seen:
                continue
            box = [x0, x0 + 1, y0, y0 + 1, 0]
            todo = [(x0, y0)]
            seen.add((x0, y0))
            while todo:
                x, y = todo.pop()
                box[0], box[1] = min(box[0], x), max(box[1], x + 1)
                box[2], box[3] = min(box[2], y), max(box[3], y + 1)
                box[4] += 1
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        n = (x + dx, y + dy)
                        if 0 <= n[0] < ink.width and 0 <= n[1] < ink.height and n not in seen and px[n] == 0:
                            seen.add(n)
                            todo.append(n)
            blobs.append(box)
    return blobs


DOT_PIXELS = 9      # the dot of an i or j at this size, as a patch of its own


def glyph_extents(ink, count):
    """The (top, bottom) rows of each of `count` glyphs on a line, or None.

    Glyphs are the connected patches of ink, the dot of an i or j joined to
    the stem under it (a j's hook reaches under the letter before it, so
    columns alone would join them); two glyphs whose ink touches (a kerned
    pair) are one patch, split at its faintest column until there are as many
    glyphs as the line has characters."""
    blobs = ink_blobs(ink)
    dots = [b for b in blobs if b[4] <= DOT_PIXELS]
    glyphs = [b for b in blobs if b[4] > DOT_PIXELS]
    for dot in dots:
        centre = (dot[0] + dot[1]) / 2
        under = [g for g in glyphs if g[0] <= centre < g[1] and g[2] >= dot[3] - 1]
        if not under:
            return None
        stem = min(under, key=lambda g: g[2])
        stem[2] = min(stem[2], dot[2])
    glyphs.sort()
    px = ink.load()
    while 0 < len(glyphs) < count:
        i = max(range(len(glyphs)), key=lambda k: glyphs[k][1] - glyphs[k][0])
        left, right, _, _, _ = glyphs[i]
        if right - left < 4:
            return None
        cut = min(range(left + 2, right - 1), key=lambda x: sum(px[x, y] == 0 for y in range(ink.height)))
        halves = []
        for a, b in ((left, cut), (cut, right)):
            rows = ink_rows(ink, a, b)
            if rows is None:
                return None
            halves.append([a, b, rows[0], rows[1] + 1, 0])
        glyphs[i:i + 1] = halves
    if len(glyphs) != count:
        return None
    return [(g[2], g[3] - 1) for g in glyphs]


def letter_levels(label_image):
    """The capital's top, the tall small letter's top and the baseline, from the "Password:" label.

    In this font a small letter's ascender (the d) stands a pixel above a
    capital (the P), which is what tells k from K."""
    ink = j.ink(label_image)
    runs = ink_columns(ink)
    if len(runs) < 8:
        return None
    capital = ink_rows(ink, *runs[0])      # P
    tall = ink_rows(ink, *runs[7])         # d
    if not capital or not tall:
        return None
    return {"capital": capital[0], "tall": tall[0], "baseline": capital[1]}


def shaped(reading, glyphs, levels):
    """A reading with each confusable letter made what its glyph's height shows."""
    out = []
    for c, (top, bottom) in zip(reading, glyphs):
        low = c.lower()
        short = top > levels["capital"] + 1
        descends = bottom > levels["baseline"] + 1
        if low in "csuvwxz":
            c = low if short else c.upper()
        elif low in "py":
            c = low if descends else c.upper()
        elif low == "k":
            c = "k" if top < levels["capital"] else "K"
        elif c in "g9q":
            c = c if c != "9" and descends else ("g" if descends else "9")
        elif c in "2Z7" and short:
            c = "z"
        elif c in "ao" and descends:
            c = "q"     # of the round small letters only the q reaches below the line
        elif c == "o" and not short:
            c = "9"     # a small o stands no higher than an x; a tall round glyph is a digit
        out.append(c)
    return "".join(out)


# Letters whose capital and small forms differ mostly in size.
LOOK_ALIKE = set("cjksuvwxyzp")
MAX_PASSWORD_TRIES = 200


def read_line(image, scale, letters=PASSWORD_LETTERS):
    """One line of the given letters (the password's by default), read by tesseract as a single line."""
    picture = j.ink(image).resize((image.width * scale, image.height * scale), Image.BICUBIC)
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        picture.save(f.name)
        out = subprocess.run(["tesseract", f.name, "-", "--psm", "7", "-c",
                                "tessedit_char_whitelist=" + "".join(sorted(letters))],
                               capture_output=True, text=True, env={**os.environ, "OMP_THREAD_LIMIT": "1"}).stdout
    return "".join(c for c in out if c in letters)


# Characters tesseract takes for one another in this font, beyond case.
CONFUSED = {"Y": "V", "V": "Y", "Z": "72", "7": "Z", "2": "Z", "S": "5", "5": "S", "B": "8", "8": "B", "g": "9q", "9": "gq6", "o": "96", "6": "G9",
            "q": "9ga", "a": "q", "G": "6", "u": "v", "v": "u", "n": "h", "h": "n", "m": "rn"}
PASSWORD_LENGTH = 12


def password_candidates(readings):
    """Possible passwords from the readings of the line, likeliest first.

    The service's first passwords are twelve characters long: readings of
    that length come first, then the letter most readings agree on at each
    place, then readings one character too long without each of their
    characters, then all of these with one or two characters turned (case
    of a look-alike letter, or a character read for another)."""
    bases = [r for r in readings if len(r) == PASSWORD_LENGTH]
    if bases:
        voted = "".join(max(set(column), key=column.count) for column in zip(*bases))
        bases.append(voted)
    for read in readings:
        if len(read) == PASSWORD_LENGTH + 1:
            bases.extend(read[:i] + read[i + 1:] for i in range(len(read)))
    yield from bases

    def turned(c):
        out = [c.swapcase()] if c.lower() in LOOK_ALIKE else []
        return out + [o for o in CONFUSED.get(c, "") if len(o) == 1]
    for changes in (1, 2):
        for base in bases:
            for spots in itertools.combinations(range(len(base)), changes):
                options = [turned(base[i]) for i in spots]
                for choice in itertools.product(*options):
                    letters = list(base)
                    for i, c in zip(spots, choice):
                        letters[i] = c
                    yield "".join(letters)


def stored_verifier(service, name):
    """The account's password verifier, as the service keeps it in its store."""
    db = sqlite3.connect(os.path.join(service.data, "tovarin.sqlite"))
    try:
        row = db.execute("SELECT verifier FROM accounts WHERE name = ?", (name,)).fetchone()
    finally:
        db.close()
    if row is None:
        raise j.JourneyError(f"the service has no account {name}")
    return row[0]


def password_matches(verifier, password):
    """Whether the password matches an Argon2id verifier (libsodium, as the service checks it)."""
    sodium = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
    if sodium.sodium_init() < 0:
        raise j.JourneyError("libsodium did not start")
    data = password.encode()
    return sodium.crypto_pwhash_str_verify(verifier.encode(), data, ctypes.c_ulonglong(len(data))) == 0


if __name__ == "__main__":
    sys.exit(j.run("teacher", body))
