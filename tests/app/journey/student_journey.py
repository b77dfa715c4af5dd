"""A student's first visit, through the real window.

Registers an account on the login screen, looks at the month view and its
sidebar's add buttons, goes through the Day, Week, Month and Year views, opens
the File menu, resizes the window, makes a course in the course editor (keys
typed after a counter press reach no name) and finds its assignment on its
due day in the week and month views, closes the window by its close box
and starts again (the course keeps its colour), opens a chip's panel across a
resize (its checklist stays in it) and ticks, unticks and ticks its task (the
grade shown is the one given), backs up and imports the account, prints,
changes the accent colour and the font size in Tools > Preferences and presses
OK; then quits, starts again (the change is kept), switches users and signs in
again from the saved account.

Usage: student_journey.py BUILD_DIR
"""

import datetime
import os
import sys
import time

import journey as j
import teacher_journey as tj

EMAIL = "ada.lovelace@example.org"
PASSWORD = "analytic1"


def body(t):
    save = t.save_area("student")

    t.step("the login screen")
    app = t.start(save)
    app.wait_for("Register")
    app.save("login")

    t.step("register an account")
    app.register("Ada", "Lovelace", EMAIL, PASSWORD)

    t.step("the month view with the sidebar's add buttons")
    wait_for_month_view(app)
    month = app.save("month-view")[0]
    today = j.today()
    t.expect_words(app, month, ["Add Course", "Add Calendar", "Ada Lovelace"])
    # The navigation row's white-on-colour Today and the month's title, read
    # in the whole window or, failing that, in the header band alone (which
    # of the two reads them depends on what else the header holds).
    header = (215, 20, app.width, 80)
    for phrase in ("Today", f"{today:%B}"):
        t.expect(app.find(month, phrase) is not None or app.find(month, phrase, header) is not None,
                 f"{phrase!r} is shown (read: {' '.join(w.text for w in app.words(month, header))})")
    accent = tab_colour(app, month, "Month")

    t.step("Day, Week, Month and Year")
    app.click_word("Day")
    t.expect_words(app, app.wait_for_image("10AM"), ["9AM", "10AM", "Zoom"])
    app.save("day-view")
    app.click_word("Week")
    week = app.wait_for_image("Thursday")
    app.save("week-view", week)
    t.expect_words(app, week, ["Monday", "Sunday"])
    # The title read on its own: in the whole window its dash is sometimes
    # read as part of one word with the days around it.
    t.expect(tj.shows_week(app, week, tj.week_shown(today)[0]),
             f"the title names the week {tj.week_title(today)} "
             f"(read: {' '.join(w.text for w in app.words(week, tj.WEEK_TITLE))})")
    app.click_word("Year")
    # No week's title names both February and November, so the year view is up
    # only once both are read (around New Year the week's title says "January").
    year = app.wait_until("the year's months",
                          lambda image: all(app.find(image, m) is not None for m in ("February", "November")))
    app.save("year-view", year)
    t.expect_words(app, year, ["January", "June", "December"])
    app.click_word("Month")
    wait_for_month_view(app)

    t.step("the File menu")
    app.click_word("File")
    menu = app.wait_for_image("Switch Users")
    app.save("file-menu", menu)
    t.expect_words(app, menu, ["Switch Users", "Forget Account"])
    # A press anywhere else closes the list: an empty stretch of the menu bar.
    app.click(app.width // 2, 8)
    app.wait_for("Switch Users", absent=True)

    resize_the_window(t, app)
    make_a_course(t, app)
    due_day_in_the_week(t, app)
    app = colour_kept_across_a_restart(t, app, save)
    course_work_panel(t, app)
    back_up_and_import(t, app)
    print_to_png(t, app)

    t.step("Tools > Preferences: the accent colour and the font size")
    wednesday = app.wait_for("Wednesday")
    app.click_word("Tools")
    app.click_word("Preferences")
    if app.wait_for_any(["Accent color", "User interface"]).text != "Accent color":
        app.click_word("User interface")
    colour = app.wait_for("Accent color")
    size = app.wait_for("Font size")
    # The window takes clicks once it has opened: wait for its picture to rest.
    app.wait_still()
    app.save("preferences")
    # A click on the colour strip moves its knob there: the right end is a deep red.
    strip = (colour.left - 5, colour.bottom + 5, colour.left + 265, colour.bottom + 30)
    app.click_until_changed(colour.left + 235, colour.bottom + 17, strip)
    # Two presses of the counter's upper arrow: 13 -> 15, each seen before the next.
    number = (size.left - 5, size.bottom, size.left + 70, size.bottom + 25)
    for shown in ("14", "15"):
        app.click_until_changed(size.left + 77, size.bottom + 5, number)
        app.wait_for(shown, region=number)
    prefs = app.save("preferences-changed")[0]
    t.expect_words(app, prefs, ["OK", "Cancel"])
    app.click_word("OK")
    app.wait_for("Accent color", absent=True)
    month = app.wait_still()
    app.save("month-after-preferences", month)
    changed = tab_colour(app, month, "Month")
    t.expect(far(changed, accent), f"the accent colour changed ({accent} -> {changed})")
    bigger = app.wait_for("Wednesday")
    t.expect(bigger.width > wednesday.width, f"the text grew ({wednesday.width} -> {bigger.width} px)")

    t.step("quit and start again: the change is kept")
    t.expect(app.close() == 0, "tovarin ended with 0")
    app = t.start(save)
    account = app.saved_account("Ada Lovelace")
    app.save("login-again")
    app.click(*account.centre)
    wait_for_month_view(app)
    month = app.wait_still()
    app.save("month-restarted", month)
    kept = tab_colour(app, month, "Month")
    t.expect(not far(kept, changed), f"the accent colour was kept ({changed} -> {kept})")

    t.step("Switch Users, and sign in again from the saved account")
    app.click_word("File")
    app.click_word("Switch Users")
    account = app.saved_account("Ada Lovelace")
    app.save("switched")
    app.click(*account.centre)
    wait_for_month_view(app)
    app.save("signed-in-again")

    t.step("stray input: clicks outside any control, a double click, keys with a window open")
    app.click(app.width - 5, app.height - 5)
    app.double_click(600, 400)
    help_title = app.click_word("Help")
    app.click(*menu_entry(app, help_title, "About").centre)
    app.key("a", "Return", "Tab", "Escape")
    app.save("stray-input")
    t.expect(app.close() == 0, "tovarin ended with 0 after stray input")


def resize_the_window(t, app):
    t.step("the window resized as a window manager does: the month view lays out to it")
    app.resize(880, 660)
    t.expect((app.width, app.height) == (880, 660), f"the window is 880 x 660 ({app.width} x {app.height})")
    # The last column and the view tabs come back inside the narrower window.
    saturday = app.wait_for("Saturday", region=(660, 60, 880, 120))
    month = app.wait_still()
    app.save("month-880x660", month)
    t.expect_words(app, month, ["Sunday", "Month", "Year"])
    year = app.find(month, "Year")
    t.expect(year is not None and year.right <= 880, f"the Year tab lies inside the window ({year})")
    t.expect(saturday.right <= 880, f"Saturday lies inside the window ({saturday})")
    app.resize(1024, 768)
    app.wait_for("Saturday", region=(850, 60, 1024, 120))


def make_a_course(t, app):
    t.step("a course made in the course editor by keyboard, the time counter clicked between fields")
    app.click_word("Add Course")
    app.click_word("Edit", region=(600, 45, app.width, 95))
    app.fill("Add course name", "Biology")
    app.click_word("Automatic")
    app.click_word("Insert assignment")
    app.wait_for("Assignment 1")
    # The new row's name has the keys, its text selected: typing replaces it.
    app.type("Essay draft")
    minutes = app.wait_for("(Approximate")
    # The counter's box ends just left of its label; its arrows are its last
    # square, the upper half adding. Four presses add 5 minutes each.
    cy = minutes.top + minutes.height // 2
    number = (minutes.left - 120, cy - 14, minutes.left - 26, cy + 14)
    for shown in ("35", "40", "45", "50"):
        app.click_until_changed(minutes.left - 17, cy - 6, number, tap=True)
        app.wait_for(shown, region=number)
    # The press on the counter took the keys from the name: "90" and Enter
    # reach no field.
    app.type("90")
    app.key("Return")
    edited = app.wait_still()
    app.save("course-editor-counter", edited)
    names = (10, 90, 440, 160)
    t.expect_words(app, edited, ["Essay draft"], region=names)
    t.expect(app.find(edited, "draft90", region=names) is None and app.find(edited, "90", region=names) is None,
             "the name is as typed: the keys typed after the counter press did not reach it")
    t.expect(app.find(edited, "50", region=number) is not None, "the counter shows 50")
    # Ctrl+A in the focused name selects it all: the next text replaces it.
    name = app.wait_for("Essay draft", region=(10, 125, 440, 160))
    # The field shows it has the keys (its fill changes) before Ctrl+A: a
    # press and keys that reach the planner in one step meet the keys first.
    field = (name.left - 4, name.top - 6, 420, name.bottom + 6)
    app.click_until_changed(*name.centre, field)
    # Ctrl held while A is tapped, as a person presses it (the quick chord
    # is Ctrl+P's, below).
    j._xdotool(app.desktop, "keydown", "--window", app.window, "ctrl")
    time.sleep(0.2)
    app.key("a")
    j._xdotool(app.desktop, "keyup", "--window", app.window, "ctrl")
    time.sleep(0.2)
    app.type("Lab report")
    renamed = app.wait_for_image("Lab report")
    app.save("course-editor-renamed", renamed)
    t.expect(app.find(renamed, "Essay", region=names) is None, "Ctrl+A selected the whole name")
    # Due on the next school day: its chip shows in the month view (in the
    # next month's when that day lies there).
    tj.set_due_date(app, tj.school_days(j.today(), 1)[0])
    stray_keys_after_a_counter_press(t, app, minutes.left - 17, cy - 6, number)
    app.click_word("OK", region=(800, 715, app.width, app.height))
    app.wait_for("Biology", region=(0, 60, 215, 400))
    app.save("month-with-course")


def due_day_in_the_week(t, app):
    """The assignment's block stands in the week view's column of its due
    day (run in a zone west of UTC too: a due date is a calendar day), with
    only the due days' blocks shown, and its chip in the month view's cell of
    that day. A Monday's item drawn a day early would stand in the week
    before."""
    t.step("the week view: the assignment's block in the column of its due day")
    due = tj.school_days(j.today(), 1)[0]
    app.click_word("Week", region=(500, 20, app.width, 80))
    tj.show_week_of(app, due)
    only = app.wait_for("Only show due dates")
    # The box is as wide as it is high, its label 5 px right of it.
    box = (only.left - 5 - only.height, only.centre[1])
    app.click(*box)
    head = app.wait_for(f"{due:%A}")
    week = app.wait_still()
    app.save("week-due-dates", week)
    # The columns are the heads' spacing wide: the next day's head, or the one before.
    heads = [app.find(week, f"{day:%A}") for day in (due - datetime.timedelta(days=1), due + datetime.timedelta(days=1))]
    column = min((abs(h.centre[0] - head.centre[0]) for h in heads if h is not None), default=120)
    # A block is known by its "Completed" box (its band shows its time where
    # the title does not fit); only the due days' blocks are shown.
    blocks = [w for w in app.words(week) if w.text.startswith("Compl") and w.top > head.bottom]
    t.expect(any(abs(b.centre[0] - head.centre[0]) < column / 2 for b in blocks),
             f"the Lab report block stands under {due:%A %B %d} (head at {head.centre[0]}, "
             f"column {column} px; blocks read at {[b.centre for b in blocks]})")
    # The box back to the days' shares, today's week, then the month view.
    app.click(*box)
    app.wait_still()
    app.click_word("Today", region=tj.TODAY_BUTTON)
    app.click_word("Month", region=(500, 20, app.width, 80))
    wait_for_month_view(app)
    tj.show_month_of(t, app, due)
    chip_of_day(app, due)
    if (due.year, due.month) != (j.today().year, j.today().month):
        tj.back_to_today(app)


def stray_keys_after_a_counter_press(t, app, x, y, number):
    """Keys typed while no field has them (a press on the counter took them
    from the name) wait for no field: the next row's name, which the editor
    focuses itself, gets only what is typed after it."""
    app.click_until_changed(x, y, number, tap=True)
    app.wait_for("55", region=number)
    app.type("QQ")
    app.click_word("Insert assignment")
    app.wait_for("Assignment 2")
    app.type("Quiz")
    rows = (10, 90, 440, app.height - 60)
    # The name as typed, or with the stray keys before it.
    app.wait_for_any(["Quiz", "QQQuiz"])
    listed = app.wait_still()
    app.save("course-editor-inserted", listed)
    t.expect(app.find(listed, "Quiz", region=rows) is not None and app.find(listed, "QQQuiz", region=rows) is None
             and app.find(listed, "QQ", region=rows) is None,
             "the keys typed after the counter press reached no name")


def colour_kept_across_a_restart(t, app, save):
    """The new course's colour (its box in the sidebar) after the window is
    closed by its close box and the planner started again."""
    t.step("the course's colour kept when the window is closed by its close box and the planner started again")
    before = sidebar_box_colour(app, "Biology")
    t.expect(app.close() == 0, "tovarin ended with 0")
    app = t.start(save)
    account = app.saved_account("Ada Lovelace")
    app.click(*account.centre)
    wait_for_month_view(app)
    app.save("month-course-restarted", app.wait_still())
    after = sidebar_box_colour(app, "Biology")
    t.expect(before is not None and after is not None and not far(before, after, 30),
             f"the course kept its colour ({before} -> {after})")
    return app


def sidebar_box_colour(app, label):
    """The colour of the visibility box left of a sidebar row's label: the
    commonest strongly coloured pixel in it."""
    row = app.wait_for(label, region=(0, 60, 215, 400))
    image = app.screenshot()
    box = image.crop((row.left - 40, row.top - 6, row.left - 2, row.bottom + 6))
    coloured = [c for c in box.getcolors(box.width * box.height) if max(c[1]) - min(c[1]) > 60]
    return max(coloured)[1] if coloured else None


def course_work_panel(t, app):
    t.step("a chip's panel: its checklist inside it across a resize, and the grade shown after an untick and a tick")
    due = tj.school_days(j.today(), 1)[0]
    tj.show_month_of(t, app, due)
    app.click(*chip_of_day(app, due))
    app.wait_for("Mark weight")
    app.save("panel-open", app.wait_still())
    for size in ((800, 600), (1024, 768)):
        app.resize(*size)
        box = checklist_box(t, app, f"panel-{size[0]}x{size[1]}")
    if box is None:
        return
    # Ticked, the item shows the completion widgets and a grade of 75; the
    # grade stepped up to 76, unticked and ticked again, it is given 75 again.
    app.click(*box)
    app.wait_for("75%")
    # The completion date and time come in above the grade, which moves down:
    # its place is read again once the panel is still (a press where it
    # first stood opens the completion date's picker).
    still = app.wait_still()
    grade = app.find(still, "75%") or app.wait_for("75%")
    up = counter_up_arrow(app, still, grade)
    number = (grade.left - 4, grade.top - 4, up[0] - 6, grade.bottom + 4)
    app.click_until_changed(*up, number, tap=True)
    app.wait_for("76%", region=number)
    app.click(*box)
    app.wait_for("Grade", absent=True)
    app.click(*box)
    app.wait_for_image("Grade")
    # The tick's confetti flies over the panel for a moment and a dot on the
    # grade's text hides it from the reading: the grade is read once still.
    regraded = app.wait_still()
    app.save("panel-ticked-again", regraded)
    t.expect(app.find(regraded, "75%") is not None and app.find(regraded, "76%") is None,
             "ticked again, the grade stepper shows the grade the item is given (75%)")
    # A press outside the panel closes it.
    app.click(100, app.height // 2)
    app.wait_for("Mark weight", absent=True)
    if (due.year, due.month) != (j.today().year, j.today().month):
        tj.back_to_today(app)


def counter_up_arrow(app, image, number):
    """The middle of the up arrow of the counter whose number was read at `number`, found by its ink.

    The arrows are the first dark glyph right of the number, on its line; the
    up arrow is the upper half of their ink. Spacing read off other words
    (the lines of the panel) puts the step area a few pixels out when a word's
    box is read a little high or low."""
    top, bottom = number.top - 6, number.bottom + 6
    px = image.convert("RGB").load()

    def dark(x):
        return [y for y in range(top, bottom) if max(px[x, y]) < 70]
    x = number.right + 4
    while x < app.width and not dark(x):
        x += 1
    left = x
    while x < app.width and dark(x):
        x += 1
    if left >= app.width:
        raise j.JourneyError("no counter arrows are drawn right of the grade")
    rows = [y for c in range(left, x) for y in dark(c)]
    return ((left + x) // 2, min(rows) + (max(rows) - min(rows)) // 4)


def checklist_box(t, app, picture):
    """After a resize: the panel's checklist ("Completed" and its box) in its
    place, right under the mark weight and inside the window. The middle of
    the box, or None when it is not there."""
    image = app.wait_still()
    app.save(picture, image)
    mark = app.find(image, "Mark weight")
    done = app.find(image, "Completed")
    inside = (mark is not None and done is not None and 0 < done.top - mark.bottom < 3 * mark.height and
              abs(done.left - 27 - mark.left) < 12 and done.right < app.width and done.bottom < app.height)
    t.expect(inside, f"the checklist lies in the panel at {app.width} x {app.height} "
                     f"(mark weight {mark}, checklist {done})")
    return (done.left - 15, done.centre[1]) if inside else None


def chip_of_day(app, day):
    """The middle of the course chip in the month view's cell of the day (its
    white caption is too small to read on the course's colour): the box of
    the strongly coloured pixels under the day's number, as the teacher's
    journey finds chips."""
    month = app.wait_still()
    sunday = app.find(month, "Sunday", region=(215, 70, app.width, 110))
    if sunday is None:
        raise j.JourneyError("the month view's weekday names are not read")
    left, top = 215, sunday.bottom + 3
    width, height = (app.width - left) / 7, (app.height - top) / 6
    first = day.replace(day=1)
    first -= datetime.timedelta(days=(first.weekday() + 1) % 7)
    index = (day - first).days
    x, y = left + (index % 7) * width, top + (index // 7) * height
    band = (int(x) + 4, int(y) + 18, int(x + width) - 8, int(y) + 48)
    points = [(px, py) for px in range(band[0], band[2]) for py in range(band[1], band[3])
              if max(month.getpixel((px, py))) - min(month.getpixel((px, py))) > 60]
    if len(points) < 150:
        raise j.JourneyError(f"no chip in the cell of {day}")
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    # Left of the middle: the chip's right end holds its calendar icon.
    return (min(xs) + max(xs)) // 2 - 15, (min(ys) + max(ys)) // 2


def back_up_and_import(t, app):
    t.step("a backup exported and imported through the file panels")
    app.click_word("Tools")
    app.click_word("Export account")
    panel = app.wait_for("Cancel")
    shown = app.save("export-panel")[0]
    # The list was closed before the panel came.
    t.expect(app.find(shown, "Import account") is None, "the Tools list is not drawn under the panel")
    app.key("Return")
    app.wait_for("Cancel", absent=True)
    archives = app.wait_until_value("the archive saved", lambda: sorted(
        f for f in os.listdir(app.home) if f.startswith("Tovarin_") and f.endswith("_Ada_Lovelace.zip")), bool)
    t.expect(len(archives) == 1, f"one archive with its extension ({os.listdir(app.home)})")
    # The first press after a panel closed may meet a frame still catching
    # up: the menu is opened again until its list shows.
    open_menu_entry(app, "Tools", "Import account")
    # The open panel lists only zip files: the archive is there.
    # The date's digits are read less surely than the name: the file is
    # looked for by its end.
    listed = wait_for_listed(app, "Ada_Lovelace.zip")
    app.save("import-panel")
    app.click(*listed.centre)
    app.key("Return")
    # An import takes the planner back to the login screen, which lists the account.
    account = app.saved_account("Ada Lovelace")
    app.save("imported")
    app.click(*account.centre)
    wait_for_month_view(app)
    signed_in = app.wait_still()
    app.save("signed-in-after-import", signed_in)
    t.expect_words(app, signed_in, ["Biology"], region=(0, 60, 215, 400))
    del panel


def print_to_png(t, app):
    t.step("Ctrl+P pressed quickly: a print saved as a PNG, then the print room closed by its close box")
    wait_for_month_view(app)
    # Both keys go down and up within a few milliseconds.
    app.key("ctrl+p")
    app.wait_for("Tovarin_Print")
    app.save("print-panel")
    app.key("Return")
    path = os.path.join(app.home, "Tovarin_Print.png")
    app.wait_until_value("the print written", lambda: os.path.exists(path) and os.path.getsize(path) > 8, bool)
    with open(path, "rb") as f:
        t.expect(f.read(8) == b"\x89PNG\r\n\x1a\n", "the print is a PNG")
    t.expect(not os.path.exists(os.path.join(app.home, "Tovarin_Print")), "no print without its extension")
    # The print room: a dialog window showing the print, whose OK and
    # Cancel do nothing; its close box leads back to the month.
    app.wait_for("Tovarin_Print", absent=True)
    app.wait_for("Cancel", region=(app.width // 2, app.height - 80, app.width, app.height))
    room = app.wait_still()
    app.save("print-room", room)
    t.expect_words(app, room, [f"{j.today():%B %Y}", "OK"])
    close_dialog(app, room)
    app.wait_for("Cancel", absent=True, region=(app.width // 2, app.height - 80, app.width, app.height))


def close_dialog(app, image):
    """Clicks the close box of the dialog window shown: the square at the
    right end of its title bar, which has the colour of its buttons. The
    bar is found above the Cancel button, by that colour."""
    bottom = (app.width // 2, app.height - 80, app.width, app.height)
    cancel = app.find(image, "Cancel", region=bottom)
    if cancel is None:
        raise j.JourneyError("no dialog window with a Cancel button")
    # The button's colour: the commonest one behind its white caption.
    box = image.crop((cancel.left, cancel.top, cancel.right, cancel.bottom))
    colour = max((c for c in box.getcolors(box.width * box.height) if sum(c[1]) < 600), key=lambda c: c[0])[1]

    def near(x, y):
        return sum(abs(a - b) for a, b in zip(image.getpixel((x, y)), colour)) < 30

    # Well inside the bar, left of the close box and right of the title.
    x = cancel.left + cancel.width // 2
    top = next((y for y in range(cancel.top) if near(x, y)), None)
    if top is None:
        raise j.JourneyError(f"no title bar of colour {colour} above the Cancel button")
    bar = 0
    while near(x, top + bar):
        bar += 1
    right = x
    while right + 1 < image.width and near(right + 1, top + 1):
        right += 1
    app.click(right - bar // 2, top + bar // 2)


def wait_for_listed(app, name):
    """The box of a file name once the window shows it on one line. A long
    name in the panel's narrow font is read in pieces ("Tovar
    in_Dec_2026_Ada_Lovelace. zip"), so the words of each line are joined
    before the name is looked for; the box is that of the words holding it.
    Some months' names defeat the reading of the whole window ("Jan" beside
    the year): the middle of the window, where the panel's list stands, is
    then read on its own at four times its size."""
    wanted = j._norm(name)
    holder = {}

    def found_in(words):
        lines = []
        for w in sorted(words, key=lambda w: (w.top, w.left)):
            line = next((l for l in lines if abs(l[0].top - w.top) <= max(6, l[0].height // 2)), None)
            if line is None:
                lines.append([w])
            else:
                line.append(w)
        for line in lines:
            line.sort(key=lambda w: w.left)
            for first in range(len(line)):
                for last in range(first, len(line)):
                    run = line[first:last + 1]
                    if wanted in "".join(j._norm(w.text) for w in run):
                        left, top = run[0].left, min(w.top for w in run)
                        holder["found"] = j.Word(name, left, top, run[-1].right - left,
                                                 max(w.bottom for w in run) - top, 0)
                        return True
        return False

    def listed(image):
        if any(found_in(app.words(image, scale=scale)) for scale in (2, 3)):
            return True
        # The panel stands in the middle of the window, its list in the
        # middle of the panel.
        middle = (app.width // 4, int(app.height * 0.3), 3 * app.width // 4, int(app.height * 0.7))
        return found_in(app.words(image, middle, scale=4))
    app.wait_until(name, listed)
    return holder["found"]


def wait_for_month_view(app):
    """Waits until the month view's weekday row shows "Sunday". Read in the
    whole window, the hatched weekend column under it sometimes takes the
    word apart at the larger font ("unda"); the row is then read on its own."""
    row = (0, WEEKDAY_ROW[0], app.width, WEEKDAY_ROW[1])
    app.wait_until("the month view's Sunday", lambda image: app.find(image, "Sunday") or app.find(image, "Sunday", row))


# The band of the month view's weekday names, at every font size the journey sets.
WEEKDAY_ROW = (60, 125)


def menu_entry(app, title, entry):
    """The box of an entry of the menu list open under its title word.

    Where the list lies over the dark Today button (the sidebar hidden at the
    larger font) a reading of the whole window can lose the entry; the strip
    under the title is then read on its own, from a few tops (where the
    strip's edge meets the letters decides the reading)."""
    holder = {}

    def shown(image):
        holder["found"] = app.find(image, entry) or next(
            (w for w in (app.find(image, entry, (title.left - 20, title.bottom + dy, title.left + 80,
                                                 title.bottom + dy + 30)) for dy in MENU_STRIP_TOPS) if w), None)
        return holder["found"] is not None
    app.wait_until(f"the menu entry {entry!r}", shown)
    return holder["found"]


# Where the strip under a menu title starts, from the title word's bottom.
MENU_STRIP_TOPS = (-3, 0, 3, 6)


def open_menu_entry(app, title, entry, tries=3):
    """Opens the menu bar's list and clicks the entry, pressing the title again
    when its list did not come (a press lost to a frame catching up)."""
    for attempt in range(tries):
        app.click_word(title)
        try:
            app.click_word(entry, timeout=20)
            return
        except j.JourneyError:
            if attempt == tries - 1:
                raise


def tab_colour(app, image, name):
    """The colour behind a view tab's caption: the accent colour when it is the chosen view."""
    word = app.words(image, region=(image.width // 2, 0, image.width, 90))
    tab = j.find_phrase(word, name)
    if tab is None:
        return None
    return image.getpixel((tab.left - 3, tab.top + tab.height // 2))


def far(a, b, limit=60):
    if a is None or b is None:
        return False
    return sum(abs(x - y) for x, y in zip(a, b)) > limit


if __name__ == "__main__":
    sys.exit(j.run("student", body))
