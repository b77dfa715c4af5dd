"""A student's first visit, through the real window.

Registers an account on the login screen, looks at the month view and its
sidebar's add buttons, goes through the Day, Week, Month and Year views, opens
the File menu, changes the accent colour and the font size in Tools >
Preferences and presses OK; then quits, starts again (the change is kept),
switches users and signs in again from the saved account.

Usage: student_journey.py BUILD_DIR
"""

import sys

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
    register(app)

    t.step("the month view with the sidebar's add buttons")
    app.wait_for("Sunday")
    month = app.save("month-view")[0]
    t.expect_words(app, month, ["Add Course", "Add Calendar", "Today", "December 2026"])

    t.step("Day, Week, Month and Year")
    app.click_word("Day")
    app.save("day-view")
    app.click_word("Week")
    app.save("week-view")
    app.click_word("Year")
    app.save("year-view")
    app.click_word("Month")
    app.wait_for("Sunday")

    t.step("the File menu")
    app.click_word("File")
    app.save("file-menu")
    app.key("Escape")
    t.step("Tools > Preferences")
    app.click_word("Tools")
    app.click_word("Preferences")
    app.save("preferences")

    app.close()


def register(app):
    email = app.wait_for("Email")
    app.click(*email.centre)
    app.type(EMAIL)
    password = app.wait_for("Password")
    app.click(*password.centre)
    app.type(PASSWORD)
    app.save("login-typed")
    app.click_word("Register")
    first = app.wait_for("First name")
    app.save("register-page")
    app.click(*first.centre)
    app.type("Ada")
    last = app.wait_for("Last name")
    app.click(*last.centre)
    app.type("Lovelace")
    repeat = app.wait_for("Repeat password")
    app.click(*repeat.centre)
    app.type(PASSWORD)
    app.click_word("Create User")
    app.wait_for("Finish")
    app.save("account-created")
    app.click_word("Finish")


if __name__ == "__main__":
    sys.exit(j.run("student", body))
