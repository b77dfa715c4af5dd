#!/usr/bin/env python3
"""Writes calendar files in the styles other programs export them, and the
local time at which every event of them should show, computed with Python's
own zone library (zoneinfo, over the system's zone database): nothing of the
calendar reader is used to compute them.

Usage: make_exported_calendars.py OUTDIR [--files N] [--seed S]

Writes OUTDIR/NNNN.ics and OUTDIR/expected.tsv, one line per event and
machine zone: file, machine zone, title, start, end, where a time is
"YYYY-MM-DD HH:MM" in the machine's zone and "-" stands for an end the event
does not have. An end at midnight after the start's day shows as 23:59 of the
day before (the planner's rule for all-day events).

The styles: a mail program's (Windows zone names, with its own zone
definitions, or with display names such as "(UTC-05:00) Eastern Time (US &
Canada)"), its server's (Windows names without definitions), a calendar
service's (UTC times, database names, X-WR-TIMEZONE), a phone's (database
names with definitions), an older calendar program's ("/softwarestudio.org/
Tzfile/..." ids, rules of each period closed by UNTIL), custom and non-ASCII
ids, short ids with RFC 2445's BYMONTHDAY rules, definitions by listed dates
(RDATE), holiday calendars (DURATION:P1D), floating times, and lengths in
every form (PT1H, P0DT1H0M0S, P1W, +PT90M, ...).
"""
import argparse
import os
import random
import sys
from dataclasses import dataclass
from datetime import date, datetime, timedelta, timezone
from typing import Optional
from zoneinfo import ZoneInfo

UTC = timezone.utc
MACHINES = {"UTC0": ZoneInfo("UTC"), "Europe/Berlin": ZoneInfo("Europe/Berlin")}
ZONE_FOLDER = "/usr/share/zoneinfo"


@dataclass
class Rule:
    """A change of offset: the nth (-1: last) Sunday of a month, at a local time."""
    month: int
    nth: int
    hour: int
    minute: int = 0


@dataclass
class Zone:
    name: str  # the zone database's name: the truth
    std: int  # minutes east of UTC
    dst: Optional[int]
    start: Optional[Rule]  # summer time starts (in standard time)
    end: Optional[Rule]  # and ends (in summer time)
    windows: Optional[str]
    years: range
    display: Optional[str] = None  # the mail program's display name's cities


US_START, US_END = Rule(3, 2, 2), Rule(11, 1, 2)
ZONES = [
    Zone("America/New_York", -300, -240, US_START, US_END, "Eastern Standard Time", range(2008, 2031),
         "Eastern Time (US & Canada)"),
    Zone("America/Chicago", -360, -300, US_START, US_END, "Central Standard Time", range(2008, 2031),
         "Central Time (US & Canada)"),
    Zone("America/Denver", -420, -360, US_START, US_END, "Mountain Standard Time", range(2008, 2031),
         "Mountain Time (US & Canada)"),
    Zone("America/Los_Angeles", -480, -420, US_START, US_END, "Pacific Standard Time", range(2008, 2031),
         "Pacific Time (US & Canada)"),
    Zone("America/Anchorage", -540, -480, US_START, US_END, "Alaskan Standard Time", range(2008, 2031), "Alaska"),
    Zone("America/Halifax", -240, -180, US_START, US_END, "Atlantic Standard Time", range(2008, 2031),
         "Atlantic Time (Canada)"),
    Zone("America/St_Johns", -210, -150, US_START, US_END, "Newfoundland Standard Time", range(2012, 2031),
         "Newfoundland"),
    Zone("Europe/London", 0, 60, Rule(3, -1, 1), Rule(10, -1, 2), "GMT Standard Time", range(1997, 2031),
         "Dublin, Edinburgh, Lisbon, London"),
    Zone("Europe/Berlin", 60, 120, Rule(3, -1, 2), Rule(10, -1, 3), "W. Europe Standard Time", range(1997, 2031),
         "Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"),
    Zone("Europe/Paris", 60, 120, Rule(3, -1, 2), Rule(10, -1, 3), "Romance Standard Time", range(1997, 2031),
         "Brussels, Copenhagen, Madrid, Paris"),
    Zone("Europe/Warsaw", 60, 120, Rule(3, -1, 2), Rule(10, -1, 3), "Central European Standard Time",
         range(1997, 2031), "Sarajevo, Skopje, Warsaw, Zagreb"),
    Zone("Europe/Budapest", 60, 120, Rule(3, -1, 2), Rule(10, -1, 3), "Central Europe Standard Time",
         range(1997, 2031), "Belgrade, Bratislava, Budapest, Ljubljana, Prague"),
    Zone("Europe/Helsinki", 120, 180, Rule(3, -1, 3), Rule(10, -1, 4), "FLE Standard Time", range(1997, 2031),
         "Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius"),
    Zone("Australia/Sydney", 600, 660, Rule(10, 1, 2), Rule(4, 1, 3), "AUS Eastern Standard Time", range(2009, 2031),
         "Canberra, Melbourne, Sydney"),
    Zone("Australia/Adelaide", 570, 630, Rule(10, 1, 2), Rule(4, 1, 3), "Cen. Australia Standard Time",
         range(2009, 2031), "Adelaide"),
    Zone("Australia/Lord_Howe", 630, 660, Rule(10, 1, 2), Rule(4, 1, 2), "Lord Howe Standard Time",
         range(2009, 2031), "Lord Howe Island"),
    Zone("Pacific/Auckland", 720, 780, Rule(9, -1, 2), Rule(4, 1, 3), "New Zealand Standard Time", range(2009, 2031),
         "Auckland, Wellington"),
    Zone("Pacific/Chatham", 765, 825, Rule(9, -1, 2, 45), Rule(4, 1, 3, 45), "Chatham Islands Standard Time",
         range(2009, 2031), "Chatham Islands"),
    Zone("Asia/Tokyo", 540, None, None, None, "Tokyo Standard Time", range(1995, 2031), "Osaka, Sapporo, Tokyo"),
    Zone("Asia/Kolkata", 330, None, None, None, "India Standard Time", range(1995, 2031),
         "Chennai, Kolkata, Mumbai, New Delhi"),
    Zone("Asia/Kathmandu", 345, None, None, None, "Nepal Standard Time", range(1995, 2031), "Kathmandu"),
    Zone("Asia/Dubai", 240, None, None, None, "Arabian Standard Time", range(1995, 2031), "Abu Dhabi, Muscat"),
    Zone("Asia/Shanghai", 480, None, None, None, "China Standard Time", range(1995, 2031),
         "Beijing, Chongqing, Hong Kong, Urumqi"),
    Zone("Asia/Singapore", 480, None, None, None, "Singapore Standard Time", range(1995, 2031),
         "Kuala Lumpur, Singapore"),
    Zone("Asia/Seoul", 540, None, None, None, "Korea Standard Time", range(1995, 2031), "Seoul"),
    Zone("America/Sao_Paulo", -180, None, None, None, "E. South America Standard Time", range(2020, 2031),
         "Brasilia"),
    Zone("America/Bogota", -300, None, None, None, "SA Pacific Standard Time", range(1995, 2031),
         "Bogota, Lima, Quito, Rio Branco"),
    Zone("Europe/Moscow", 180, None, None, None, "Russian Standard Time", range(2015, 2031),
         "Moscow, St. Petersburg"),
    Zone("America/Phoenix", -420, None, None, None, "US Mountain Standard Time", range(1995, 2031), "Arizona"),
    Zone("Asia/Tehran", 210, None, None, None, "Iran Standard Time", range(2023, 2031), "Tehran"),
    Zone("America/Mexico_City", -360, None, None, None, "Central Standard Time (Mexico)", range(2023, 2031),
         "Guadalajara, Mexico City, Monterrey"),
    Zone("Africa/Johannesburg", 120, None, None, None, "South Africa Standard Time", range(1995, 2031),
         "Harare, Pretoria"),
    Zone("Africa/Lagos", 60, None, None, None, "W. Central Africa Standard Time", range(1995, 2031),
         "West Central Africa"),
]

# The zone each Windows name stands for in the standard mapping of the Unicode
# locale data (its zone for the world); some are links of the zones above.
WINDOWS_ZONES = {z.windows: z.name for z in ZONES if z.windows}
WINDOWS_ZONES.update({
    "FLE Standard Time": "Europe/Kiev",
    "India Standard Time": "Asia/Calcutta",
    "Nepal Standard Time": "Asia/Katmandu",
})

# Before 2007 the United States kept summer time from the first Sunday of
# April to the last of October; an older calendar program writes both periods.
US_OLD_START, US_OLD_END = Rule(4, 1, 2), Rule(10, -1, 2)
US_OLD_YEARS = range(1990, 2007)
US_WITH_HISTORY = {"America/New_York", "America/Chicago", "America/Denver", "America/Los_Angeles"}

NON_ASCII_IDS = ["Zürich Zeit", "東京", "Москва", "Ōsaka local", "São Paulo (horário)", "Ελλάδα"]


def nth_sunday(year, rule):
    if rule.nth > 0:
        first = date(year, rule.month, 1)
        day = first + timedelta(days=(6 - first.weekday()) % 7 + 7 * (rule.nth - 1))
    else:
        nxt = date(year + (rule.month == 12), rule.month % 12 + 1, 1)
        last = nxt - timedelta(days=1)
        day = last - timedelta(days=(last.weekday() - 6) % 7)
    return day


def offset_text(minutes):
    sign = "-" if minutes < 0 else "+"
    return "%s%02d%02d" % (sign, abs(minutes) // 60, abs(minutes) % 60)


def wall_text(dt):
    return dt.strftime("%Y%m%dT%H%M%S")


def byday(rule):
    return "%dSU" % rule.nth


def monthday_form(rule, year=2001):
    """RFC 2445's way of naming the nth Sunday: BYDAY=SU with the seven days it falls on."""
    if rule.nth > 0:
        days = range(1 + 7 * (rule.nth - 1), 8 + 7 * (rule.nth - 1))
    else:
        nxt = date(year + (rule.month == 12), rule.month % 12 + 1, 1)
        last = (nxt - timedelta(days=1)).day
        days = range(last - 6, last + 1)
    return "BYDAY=SU;BYMONTHDAY=" + ",".join(str(d) for d in days)


def first_onset(rule, year):
    d = nth_sunday(year, rule)
    return datetime(d.year, d.month, d.day, rule.hour, rule.minute)


def observance(kind, start, offset_from, offset_to, rule_text=None, rdates=None, name=None):
    lines = ["BEGIN:" + kind]
    if name:
        lines.append("TZNAME:" + name)
    lines += ["DTSTART:" + wall_text(start), "TZOFFSETFROM:" + offset_text(offset_from),
              "TZOFFSETTO:" + offset_text(offset_to)]
    if rule_text:
        lines.append("RRULE:" + rule_text)
    if rdates:
        lines.append("RDATE:" + ",".join(wall_text(d) for d in rdates))
    lines.append("END:" + kind)
    return lines


def vtimezone(zone, tzid, style, rng):
    """The zone's definition as the style's program writes it."""
    lines = ["BEGIN:VTIMEZONE", "TZID:" + tzid]
    if style in ("service", "oldprog"):
        lines.append("X-LIC-LOCATION:" + zone.name)
    if zone.dst is None:
        start = {"mail": datetime(1601, 1, 1), "service": datetime(1970, 1, 1)}.get(style, datetime(1900, 1, 1))
        lines += observance("STANDARD", start, zone.std, zone.std, name=None if style == "mail" else "STD")
        return lines + ["END:VTIMEZONE"]
    s, e = zone.start, zone.end
    blocks = []
    if style == "mail":
        blocks.append(observance("STANDARD", datetime(1601, 1, 1, e.hour, e.minute), zone.dst, zone.std,
                                 "FREQ=YEARLY;INTERVAL=1;BYDAY=%s;BYMONTH=%d" % (byday(e), e.month)))
        blocks.append(observance("DAYLIGHT", datetime(1601, 1, 1, s.hour, s.minute), zone.std, zone.dst,
                                 "FREQ=YEARLY;INTERVAL=1;BYDAY=%s;BYMONTH=%d" % (byday(s), s.month)))
    elif style in ("service", "phone", "custom"):
        first_year = 1970 if style == "service" else rng.choice([2007, 2008, 1996]) if zone.years.start >= 2008 \
            else 1996
        first_year = min(first_year, zone.years.start)
        blocks.append(observance("DAYLIGHT", first_onset(s, first_year), zone.std, zone.dst,
                                 "FREQ=YEARLY;BYMONTH=%d;BYDAY=%s" % (s.month, byday(s)), name="DST"))
        blocks.append(observance("STANDARD", first_onset(e, first_year), zone.dst, zone.std,
                                 "FREQ=YEARLY;BYMONTH=%d;BYDAY=%s" % (e.month, byday(e)), name="STD"))
    elif style == "oldprog":
        if zone.name in US_WITH_HISTORY:
            os_, oe = US_OLD_START, US_OLD_END
            until_s = first_onset(os_, 2006) - timedelta(minutes=zone.std)
            until_e = first_onset(oe, 2006) - timedelta(minutes=zone.dst)
            blocks.append(observance("DAYLIGHT", first_onset(os_, 1987), zone.std, zone.dst,
                                     "FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=%sZ" % wall_text(until_s), name="DST"))
            blocks.append(observance("STANDARD", first_onset(oe, 1967), zone.dst, zone.std,
                                     "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=%sZ" % wall_text(until_e), name="STD"))
            first_year = 2007
        else:
            first_year = 1981 if zone.years.start < 2008 else 2008
        blocks.append(observance("DAYLIGHT", first_onset(s, first_year), zone.std, zone.dst,
                                 "FREQ=YEARLY;BYMONTH=%d;BYDAY=%s" % (s.month, byday(s)), name="DST"))
        blocks.append(observance("STANDARD", first_onset(e, first_year), zone.dst, zone.std,
                                 "FREQ=YEARLY;BYMONTH=%d;BYDAY=%s" % (e.month, byday(e)), name="STD"))
    elif style == "short":
        blocks.append(observance("STANDARD", first_onset(e, 1990), zone.dst, zone.std,
                                 "FREQ=YEARLY;%s;BYMONTH=%d" % (monthday_form(e), e.month)))
        blocks.append(observance("DAYLIGHT", first_onset(s, 1990), zone.std, zone.dst,
                                 "FREQ=YEARLY;%s;BYMONTH=%d" % (monthday_form(s), s.month)))
    elif style == "listed":
        # In the southern half the first year's January is already summer time.
        years = range(zone.years.start - (s.month > e.month), zone.years.stop)
        blocks.append(observance("STANDARD", datetime(1990, 1, 1), zone.std, zone.std))
        blocks.append(observance("DAYLIGHT", first_onset(s, years.start), zone.std, zone.dst,
                                 rdates=[first_onset(s, y) for y in years]))
        blocks.append(observance("STANDARD", first_onset(e, years.start), zone.dst, zone.std,
                                 rdates=[first_onset(e, y) for y in years]))
    rng.shuffle(blocks)
    for b in blocks:
        lines += b
    return lines + ["END:VTIMEZONE"]


def display_name(zone):
    sign = "-" if zone.std < 0 else "+"
    return "(UTC%s%02d:%02d) %s" % (sign, abs(zone.std) // 60, abs(zone.std) % 60, zone.display)


# ---- events ---------------------------------------------------------------

DURATIONS = [  # (text, days, seconds)
    ("PT1H", 0, 3600), ("PT30M", 0, 1800), ("PT1H30M", 0, 5400), ("PT45M", 0, 2700), ("PT2H", 0, 7200),
    ("PT90M", 0, 5400), ("PT3600S", 0, 3600), ("P0DT1H0M0S", 0, 3600), ("P0DT0H50M0S", 0, 3000),
    ("+PT1H", 0, 3600), ("PT1H0M0S", 0, 3600), ("P1D", 1, 0), ("P1DT2H", 1, 7200), ("P1W", 7, 0),
    ("PT0S", 0, 0), ("PT25H", 0, 90000), ("P2DT30M", 2, 1800), ("PT15M", 0, 900),
]
DATE_DURATIONS = [("P1D", 1), ("P2D", 2), ("P1W", 7), ("P3D", 3)]


@dataclass
class Clock:
    """How a value's wall time is meant: in a zone of the database, UTC, or as written."""
    zone: Optional[str]  # None: as written

    def instant(self, wall):
        if self.zone is None:
            return None
        return wall.replace(tzinfo=ZoneInfo(self.zone), fold=0)


def local(moment, machine):
    """The machine's wall time of an instant. Through UTC: astimezone() into the
    moment's own zone would hand back a wall time that clocks skip unchanged."""
    return moment.astimezone(UTC).astimezone(MACHINES[machine]).replace(tzinfo=None)


def shown(clock, wall, machine):
    if clock.zone is None:
        return wall
    return local(clock.instant(wall), machine)


def end_after(clock, wall, days, seconds, machine):
    if clock.zone is None:
        return wall + timedelta(days=days, seconds=seconds)
    nominal = (wall + timedelta(days=days)).replace(tzinfo=ZoneInfo(clock.zone), fold=0)
    return local(nominal.astimezone(UTC) + timedelta(seconds=seconds), machine)


def text_of(dt):
    return dt.strftime("%Y-%m-%d %H:%M")


def expected_line(start, end):
    """The start and end texts after the planner's all-day rule."""
    if end is None:
        # without an end a date and time ends when it starts (RFC 5545 3.6.1)
        return (text_of(start), text_of(start)) if start else ("-", "-")
    if end.hour == 0 and end.minute == 0 and end.date() > start.date():
        end = datetime.combine(end.date() - timedelta(days=1), datetime.min.time()).replace(hour=23, minute=59)
    return text_of(start), text_of(end)


class CalendarFile:
    def __init__(self, rng, crlf, fold):
        self.rng, self.crlf, self.fold = rng, crlf, fold
        self.header, self.zones, self.events, self.expected = [], [], [], []
        self.defined, self.ids = set(), {}  # zone ids defined in the file; database name -> id
        self.header_zone = None  # the X-WR-TIMEZONE of a file of floating times

    def add_event(self, title, lines, starts, ends, later=()):
        """`starts` and `ends`: machine zone -> local datetime (end None: absent);
        `later`: the (starts, ends) of a series' later occurrences."""
        body = ["BEGIN:VEVENT", "UID:%s-%d@example.org" % (title.replace(" ", "-"), self.rng.randrange(10 ** 9)),
                "DTSTAMP:20240101T120000Z", "SUMMARY:" + title]
        extra = self.rng.random()
        if extra < 0.3:
            body.append("DESCRIPTION:" + "Room 4\\, building B\\nBring the notes. " * self.rng.randint(1, 4))
        if extra < 0.15:
            body.append('ATTENDEE;CN="Ann Lee";ROLE=REQ-PARTICIPANT:mailto:ann@example.org')
        body += lines
        if self.rng.random() < 0.2:
            body += ["BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT15M", "END:VALARM"]
        body.append("END:VEVENT")
        self.events.append(body)
        for s_, e_ in [(starts, ends)] + list(later):
            for machine in MACHINES:
                start, end = expected_line(s_[machine], e_[machine])
                self.expected.append((title, machine, start, end))

    def text(self):
        lines = ["BEGIN:VCALENDAR", "VERSION:2.0"] + self.header
        for z in self.zones:
            lines += z
        for e in self.events:
            lines += e
        lines.append("END:VCALENDAR")
        out = []
        for line in lines:
            raw = line.encode("utf-8")
            if not self.fold or len(raw) <= 75:
                out.append(raw)
                continue
            pieces = [raw[:75]]
            raw = raw[75:]
            while raw:
                pieces.append(b" " + raw[:74])
                raw = raw[74:]
            out += pieces
        end = b"\r\n" if self.crlf else b"\n"
        return end.join(out) + end


def random_wall(rng, zone, near_change=False):
    years = zone.years if zone else range(2000, 2031)
    year = rng.choice(years)
    if near_change and zone and zone.dst is not None:
        rule = rng.choice([zone.start, zone.end])
        d = nth_sunday(year, rule)
        return datetime(d.year, d.month, d.day, rng.choice([0, 1, 2, 3]), rng.choice([0, 15, 30, 45, 59]))
    d = date(year, 1, 1) + timedelta(days=rng.randrange(365))
    minute = rng.choice([0, 0, 15, 30, 45, rng.randrange(60)])
    second = rng.choice([0, 0, 0, rng.randrange(60)])
    return datetime(d.year, d.month, d.day, rng.randrange(24), minute, second)


def timed_event(f, rng, title, tzid_param, clock, zone, end_clock=None, end_param=None, utc_values=False):
    """A timed event in a zone: DTSTART, then DTEND, DURATION or no end."""
    wall = random_wall(rng, zone, near_change=rng.random() < 0.15)

    def value(clock_, param, w):
        if utc_values:
            return ":" + wall_text(clock_.instant(w).astimezone(UTC).replace(tzinfo=None)) + "Z"
        return param + ":" + wall_text(w)

    lines = ["DTSTART" + value(clock, tzid_param, wall)]
    # A weekly series walks the start's own wall time (UTC for a start
    # written in UTC); `on` and `at` are that clock and wall.
    on, at = (Clock("UTC"), clock.instant(wall).astimezone(UTC).replace(tzinfo=None)) if utc_values \
        else (clock, wall)

    def starts_at(week):
        return {m: shown(on, at + timedelta(days=7 * week), m) for m in MACHINES}

    form = rng.random()
    if form < 0.55:
        length = timedelta(minutes=rng.choice([30, 45, 50, 60, 60, 90, 120, 180, 600, 1440]))
        end_wall = wall + length
        ec, ep = (end_clock, end_param) if end_clock else (clock, tzid_param)
        if ec.zone is not None and not utc_values:
            # the end written in its own zone at the instant `length` after the start
            instant = clock.instant(wall).astimezone(UTC) + length if clock.zone else None
            if instant is not None:
                end_wall = instant.astimezone(ZoneInfo(ec.zone)).replace(tzinfo=None)
        lines.append("DTEND" + value(ec, ep, end_wall))
        first_end = {m: shown(ec, end_wall, m) for m in MACHINES}

        def ends_at(week):
            # Every occurrence lasts the first one's exact length.
            if week == 0 or on.zone is None or ec.zone is None:
                return {m: first_end[m] + timedelta(days=7 * week) for m in MACHINES} if week else first_end
            exact = ec.instant(end_wall).astimezone(UTC) - clock.instant(wall).astimezone(UTC)
            start = on.instant(at + timedelta(days=7 * week)).astimezone(UTC)
            return {m: local(start + exact, m) for m in MACHINES}
    elif form < 0.95:
        text, days, seconds = rng.choice(DURATIONS)
        lines.append("DURATION:" + text)

        def ends_at(week):
            # Days count on the start's own clock: UTC for a start written in UTC.
            return {m: end_after(on, at + timedelta(days=7 * week), days, seconds, m) for m in MACHINES}
    else:
        def ends_at(week):
            return {m: None for m in MACHINES}  # a date and time without an end ends when it starts
    weeks = 1
    if rng.random() < 0.1:
        weeks = rng.randint(2, 12)
        lines.append("RRULE:FREQ=WEEKLY;COUNT=%d" % weeks)
    rng.shuffle(lines)  # some programs write DURATION before DTSTART
    f.add_event(title, lines, starts_at(0), ends_at(0), [(starts_at(k), ends_at(k)) for k in range(1, weeks)])


def all_day_event(f, rng, title, use_duration):
    year = rng.randrange(1995, 2031)
    d = date(year, 1, 1) + timedelta(days=rng.randrange(365))
    lines = ["DTSTART;VALUE=DATE:" + d.strftime("%Y%m%d")]
    start = datetime.combine(d, datetime.min.time())
    if use_duration:
        text, days = rng.choice(DATE_DURATIONS) if rng.random() < 0.4 else ("P1D", 1)
        lines.append("DURATION:" + text)
    else:
        days = rng.choice([1, 1, 1, 2, 3, 7])
        lines.append("DTEND;VALUE=DATE:" + (d + timedelta(days=days)).strftime("%Y%m%d"))
    end = start + timedelta(days=days)
    f.add_event(title, lines, {m: start for m in MACHINES}, {m: end for m in MACHINES})


def zone_with_dst(rng):
    return rng.choice([z for z in ZONES if z.dst is not None])


def make_file(rng, index):
    style = rng.choice(["mail", "mail-display", "server", "service", "phone", "oldprog", "custom", "short",
                        "listed", "holidays", "floating", "utc"])
    f = CalendarFile(rng, crlf=rng.random() < 0.8, fold=style in ("mail", "mail-display", "service", "oldprog"))
    f.header = ["PRODID:-//Example %s exporter//EN" % style, "CALSCALE:GREGORIAN", "METHOD:PUBLISH",
                "X-WR-CALNAME:%s %d" % (style, index)]
    count = rng.randint(4, 22)
    zones = rng.sample(ZONES, rng.randint(1, 2))
    if style == "floating":
        f.header_zone = rng.choice([None, zones[0].name])
        if f.header_zone:
            f.header.append("X-WR-TIMEZONE:" + f.header_zone)
    for n in range(count):
        title = "%s %d-%d" % (style, index, n)
        zone = rng.choice(zones)
        if rng.random() < 0.08 and style not in ("holidays",):
            all_day_event(f, rng, title, use_duration=rng.random() < 0.3)
            continue
        if style in ("mail", "mail-display", "server"):
            if style == "mail-display":
                tzid = display_name(zone)
            else:
                tzid = zone.windows
            quoted = style == "mail-display" or rng.random() < 0.5
            param = ';TZID="%s"' % tzid if quoted else ";TZID=" + tzid
            truth = zone.name if style != "server" else WINDOWS_ZONES[zone.windows]
            timed_event(f, rng, title, param, Clock(truth), zone)
            if style != "server" and tzid not in f.defined:
                f.defined.add(tzid)
                f.zones.append(vtimezone(zone, tzid, "mail", rng))
        elif style in ("service", "phone"):
            param = ";TZID=" + zone.name
            utc_values = style == "service" and rng.random() < 0.6
            timed_event(f, rng, title, param, Clock(zone.name), zone, utc_values=utc_values)
            if zone.name not in f.defined:
                f.defined.add(zone.name)
                f.zones.append(vtimezone(zone, zone.name, style, rng))
                if style == "service" and not any(h.startswith("X-WR-TIMEZONE") for h in f.header):
                    f.header.append("X-WR-TIMEZONE:" + zone.name)
        elif style == "oldprog":
            prefix = rng.choice(["/softwarestudio.org/Tzfile/", "/mozilla.org/20070129_1/",
                                 "/citadel.org/20190914_1/"])
            tzid = prefix + zone.name
            use = zone
            if zone.name in US_WITH_HISTORY and rng.random() < 0.5:
                use = Zone(zone.name, zone.std, zone.dst, US_OLD_START, US_OLD_END, None, US_OLD_YEARS)
            timed_event(f, rng, title, ";TZID=" + tzid, Clock(zone.name), use)
            if tzid not in f.defined:
                f.defined.add(tzid)
                f.zones.append(vtimezone(zone, tzid, "oldprog", rng))
        elif style in ("custom", "short", "listed"):
            if zone.name not in f.ids:
                if style == "custom":
                    ids = ["custom_" + zone.name, zone.name + " (custom)", rng.choice(NON_ASCII_IDS) + " " +
                           str(len(f.ids)), "Zone %d" % len(f.ids)]
                    f.ids[zone.name] = rng.choice(ids)
                elif style == "short":
                    short = (zone.windows or zone.name).replace(" Standard Time", "").replace("/", " ")
                    # "GMT", "Singapore" and "Iran" are names of the database too.
                    if os.path.exists(os.path.join(ZONE_FOLDER, short)):
                        short += " Time"
                    f.ids[zone.name] = short
                else:
                    f.ids[zone.name] = "Listed " + zone.name.split("/")[-1]
                assert not os.path.exists(os.path.join(ZONE_FOLDER, f.ids[zone.name])), f.ids[zone.name]
            tzid = f.ids[zone.name]
            listed = style == "listed" and zone.dst is not None
            timed_event(f, rng, title, ';TZID="%s"' % tzid if rng.random() < 0.3 else ";TZID=" + tzid,
                        Clock(zone.name), zone)
            if tzid not in f.defined:
                f.defined.add(tzid)
                f.zones.append(vtimezone(zone, tzid, "listed" if listed else style if style != "listed" else
                                         "custom", rng))
        elif style == "holidays":
            all_day_event(f, rng, title, use_duration=rng.random() < 0.85)
        elif style == "floating":
            header = next((z for z in ZONES if z.name == f.header_zone), None)
            timed_event(f, rng, title, "", Clock(f.header_zone), header)
        elif style == "utc":
            timed_event(f, rng, title, "", Clock("UTC"), None, utc_values=True)
    # Some programs put their zone definitions after the events.
    if f.zones and rng.random() < 0.2:
        f.events, f.zones = f.events + [sum(f.zones, [])], []
    return f


def check_zone_rules():
    """The rules written above agree with the zone database in their years."""
    old = [Zone(n, z.std, z.dst, US_OLD_START, US_OLD_END, None, US_OLD_YEARS) for z in ZONES
           for n in [z.name] if n in US_WITH_HISTORY]
    for z in ZONES + old:
        tz = ZoneInfo(z.name)
        years = z.years
        for year in (years.start, (years.start + years.stop) // 2, years.stop - 1):
            for day in range(0, 366, 5):
                moment = datetime(year, 1, 1, 12) + timedelta(days=day)
                if moment.year != year:
                    continue
                want = tz.utcoffset(moment).total_seconds() / 60
                got = z.std
                if z.dst is not None:
                    s, e = first_onset(z.start, year), first_onset(z.end, year)
                    summer = s <= moment < e if s < e else not (e <= moment < s)
                    got = z.dst if summer else z.std
                if want != got:
                    sys.exit("rules of %s disagree with the zone database on %s" % (z.name, moment))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--files", type=int, default=300)
    parser.add_argument("--seed", type=int, default=238)
    args = parser.parse_args()
    check_zone_rules()
    rng = random.Random(args.seed)
    os.makedirs(args.outdir, exist_ok=True)
    with open(os.path.join(args.outdir, "expected.tsv"), "w", encoding="utf-8") as expected:
        for i in range(args.files):
            f = make_file(rng, i)
            name = "%04d.ics" % i
            with open(os.path.join(args.outdir, name), "wb") as out:
                out.write(f.text())
            for title, machine, start, end in f.expected:
                expected.write("\t".join([name, machine, title, start, end]) + "\n")


if __name__ == "__main__":
    main()
