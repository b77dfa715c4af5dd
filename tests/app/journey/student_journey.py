"""A student's first visit, through the real window.

Registers an account on the login screen, looks at the month view and its
sidebar's add buttons, goes through the Day, Week, Month and Year views, opens
the File menu, changes the accent colour and the font size in Tools >
Preferences and presses OK; then quits, starts again (the change is kept),
switches users and signs in again from the saved account.

Usage: student_journey.py BUILD_DIR
"""

import sys
import time

import journey as j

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
    app.wait_for("Sunday")
    month = app.save("month-view")[0]
    t.expect_words(app, month, ["Add Course", "Add Calendar", "Today", "December", "Ada Lovelace"])
    accent = tab_colour(app, month, "Month")

    t.step("Day, Week, Month and Year")
    app.click_word("Day")
    t.expect_words(app, app.wait_for_image("10AM"), ["9AM", "10AM", "Zoom"])
    app.save("day-view")
    app.click_word("Week")
    week = app.wait_for_image("Thursday")
    app.save("week-view", week)
    t.expect_words(app, week, ["Monday", "Sunday", "14 - 20"])
    app.click_word("Year")
    year = app.wait_for_image("January")
    app.save("year-view", year)
    t.expect_words(app, year, ["January", "June", "December"])
    app.click_word("Month")
    app.wait_for("Sunday")

    t.step("the File menu")
    app.click_word("File")
    menu = app.wait_for_image("Switch Users")
    app.save("file-menu", menu)
    t.expect_words(app, menu, ["Switch Users", "Forget Account"])
    # A press anywhere else closes the list: an empty stretch of the menu bar.
    app.click(app.width // 2, 8)
    app.wait_for("Switch Users", absent=True)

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
    click_until_changed(app, colour.left + 235, colour.bottom + 17, strip)
    # Two presses of the counter's upper arrow: 13 -> 15, each seen before the next.
    number = (size.left - 5, size.bottom, size.left + 70, size.bottom + 25)
    for shown in ("14", "15"):
        click_until_changed(app, size.left + 77, size.bottom + 5, number)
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
    account = app.wait_for("Ada Lovelace")
    app.save("login-again")
    app.click(*account.centre)
    app.wait_for("Sunday")
    month = app.wait_still()
    app.save("month-restarted", month)
    kept = tab_colour(app, month, "Month")
    t.expect(not far(kept, changed), f"the accent colour was kept ({changed} -> {kept})")

    t.step("Switch Users, and sign in again from the saved account")
    app.click_word("File")
    app.click_word("Switch Users")
    account = app.wait_for("Ada Lovelace")
    t.expect(app.wait_for("Register") is not None, "the login screen is shown")
    app.save("switched")
    app.click(*account.centre)
    app.wait_for("Sunday")
    app.save("signed-in-again")

    t.step("stray input: clicks outside any control, a double click, keys with a window open")
    app.click(app.width - 5, app.height - 5)
    app.double_click(600, 400)
    app.click_word("Help")
    app.click_word("About")
    app.key("a", "Return", "Tab", "Escape")
    app.save("stray-input")
    t.expect(app.close() == 0, "tovarin ended with 0 after stray input")


def click_until_changed(app, x, y, region, wait=20.0, tries=3):
    """Clicks until the region's picture changes: on a loaded machine a click
    made while a frame is late can be lost, and is then made again. A click
    that was taken changes the region within the wait, so none is repeated."""
    # The pointer rests there first, so that a hover look is no change.
    app.move(x, y)
    before = app.wait_still(quiet=0.5, timeout=10).crop(region)
    for _ in range(tries):
        app.click(x, y)
        deadline = time.time() + wait
        while time.time() < deadline:
            if app.screenshot().crop(region).tobytes() != before.tobytes():
                return
            time.sleep(j.POLL_INTERVAL)
    raise j.JourneyError(f"a click at ({x}, {y}) changed nothing in {region}")


def tab_colour(app, image, name):
    """The colour behind a view tab's caption: the accent colour when it is the chosen view."""
    word = app.words(image, region=(image.width // 2, 0, image.width, 90))
    tab = j.find_phrase(word, name)
    if tab is None:
        return None
    return image.getpixel((tab.left - 3, tab.top + tab.height // 2))


def far(a, b):
    if a is None or b is None:
        return False
    return sum(abs(x - y) for x, y in zip(a, b)) > 60


if __name__ == "__main__":
    sys.exit(j.run("student", body))
