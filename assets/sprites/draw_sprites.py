#!/usr/bin/env python3
"""Draws Tovarin's sprite frames as PNG files in this folder.

Each icon is drawn from simple shapes with anti-aliased edges (four samples
per axis), white on transparent where the application tints it at draw time.
Run it again after changing a shape; the PNGs are kept in the repository.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(w, h, inside, colour=(255, 255, 255)):
    """inside(x, y) -> coverage 0..1 (or a colour tuple with alpha) at a sample point."""
    px = []
    n = 4
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    v = inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                    if isinstance(v, tuple):
                        r, g, b, a = v
                    else:
                        r, g, b = colour
                        a = v
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if acc[3] > 0:
                px += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a * 255)]
            else:
                px += [0, 0, 0, 0]
    return px


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def strokes(segments, width):
    return lambda x, y: 1.0 if any(seg_dist(x, y, *s) <= width / 2 for s in segments) else 0.0


def disc(cx, cy, r):
    return lambda x, y: 1.0 if math.hypot(x - cx, y - cy) <= r else 0.0


def ring(cx, cy, r, width):
    return lambda x, y: 1.0 if abs(math.hypot(x - cx, y - cy) - r) <= width / 2 else 0.0


def union(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) * (1.0 - b(x, y))


def rect(x0, y0, x1, y1):
    return lambda x, y: 1.0 if x0 <= x <= x1 and y0 <= y <= y1 else 0.0


def save(name, w, h, shape, colour=(255, 255, 255)):
    write_png(os.path.join(HERE, name + ".png"), w, h, render(w, h, shape, colour))


S = 32  # icon side
c = S / 2

# 0: a soft round particle.
save("spr_particle_0", 16, 16, lambda x, y: max(0.0, 1.0 - math.hypot(x - 8, y - 8) / 8))
# 2: the default profile picture (frame 0 on light, frame 1 on dark backgrounds).
person = union(disc(32, 24, 12), lambda x, y: 1.0 if math.hypot(x - 32, y - 62) <= 24 and y <= 60 else 0.0)
save("spr_profile_default_0", 64, 64, lambda x, y: (150, 160, 175, 1.0) if person(x, y) else (225, 230, 238, 1.0))
save("spr_profile_default_1", 64, 64, lambda x, y: (210, 215, 225, 1.0) if person(x, y) else (70, 78, 92, 1.0))
# 3: add (a plus).
save("spr_add_0", S, S, strokes([(c, 6, c, 26), (6, c, 26, c)], 4))
# 4 and 12: back and forward arrows.
save("spr_back_0", S, S, strokes([(20, 6, 10, c), (10, c, 20, 26)], 4))
save("spr_forward_0", S, S, strokes([(12, 6, 22, c), (22, c, 12, 26)], 4))
# 6: the profile frame and the notification banner: 0 the banner's left end
# (a round cap joined to a square half), 1 the banner's middle piece, 2 and 3
# the account header's right end around its round picture (2 the square's
# left corners outside the inscribed circle, painted like the header's strip;
# 3 its right corners, painted like the drop-down's tint, which also rounds
# the drop-down's top right corner), 4 opaque outside the inscribed circle.
# The origin is the centre, so the banner's pieces meet.
F = 64
save("spr_profile_frame_0", F, F, union(disc(F / 2, F / 2, F / 2), rect(F / 2, 0, F, F)))
save("spr_profile_frame_1", F, F, rect(0, 0, F, F))
save("spr_profile_frame_2", F, F, lambda x, y: 1.0 if x < F / 2 and math.hypot(x - F / 2, y - F / 2) >= F / 2 else 0.0)
save("spr_profile_frame_3", F, F, lambda x, y: 1.0 if x >= F / 2 and math.hypot(x - F / 2, y - F / 2) >= F / 2 else 0.0)
save("spr_profile_frame_4", F, F, lambda x, y: 0.0 if math.hypot(x - F / 2, y - F / 2) < F / 2 else 1.0)
# 7: remove (a cross).
save("spr_remove_0", S, S, strokes([(8, 8, 24, 24), (24, 8, 8, 24)], 4))
# 10: the edit badge: a pencil (its body, and its point past a gap), white so
# that the tint it is drawn with is its colour; the square under it is the
# badge's background.
pencil = union(strokes([(13, 19, 25, 7)], 7), strokes([(6, 26, 9, 23)], 3))
save("spr_picture_badge_0", S, S, pencil)
# 11: due date (a calendar page).
save("spr_due_date_0", S, S, union(minus(rect(5, 7, 27, 27), rect(8, 13, 24, 24)), rect(9, 4, 12, 9), rect(20, 4, 23, 9),
                                   rect(11, 16, 15, 20)))
# 13: information (an i in a ring).
save("spr_info_0", S, S, union(ring(c, c, 13, 3), disc(c, 10, 2.2), rect(c - 1.6, 14, c + 1.6, 24)))
# 14: the loading spinner, 256 wide: an arc whose opacity falls off around it.
def spinner(x, y):
    d = math.hypot(x - 128, y - 128)
    if abs(d - 110) > 14:
        return 0.0
    a = (math.atan2(y - 128, x - 128) + math.pi) / (2 * math.pi)
    return 0.15 + 0.85 * a
save("spr_loading_0", 256, 256, spinner)
# 15: completed (a check mark).
save("spr_completed_0", S, S, strokes([(6, 17, 13, 24), (13, 24, 26, 8)], 4))
# 16: the about picture: a calendar with a check.
save("spr_about_0", 96, 96, lambda x, y: (60, 120, 220, 1.0) if rect(8, 8, 88, 24)(x, y) else
     ((40, 160, 90, 1.0) if strokes([(28, 56, 44, 72), (44, 72, 70, 40)], 8)(x, y) else
      ((245, 245, 245, 1.0) if rect(8, 8, 88, 88)(x, y) else (0, 0, 0, 0.0))))
# 17: sidebar show/hide (three bars).
save("spr_sidebar_0", S, S, union(rect(6, 8, 26, 10), rect(6, 15, 26, 17), rect(6, 22, 26, 24)))
# 18: refresh (an open ring with an arrow head).
def refresh(x, y):
    a = math.atan2(y - c, x - c)
    on_ring = abs(math.hypot(x - c, y - c) - 10) <= 1.8 and not (-0.6 < a < 0.4)
    head = strokes([(26, 9, 26, 16), (26, 16, 19, 16)], 3)(x, y)
    return 1.0 if on_ring or head else 0.0
save("spr_refresh_0", S, S, refresh)
# 19: settings (a toothed wheel).
def gear(x, y):
    d = math.hypot(x - c, y - c)
    a = math.atan2(y - c, x - c)
    outer = 11 + (3 if math.cos(8 * a) > 0.3 else 0)
    return 1.0 if 4.5 < d <= outer else 0.0
save("spr_settings_0", S, S, gear)
# 20: the reward picture (a five-pointed star).
def star(x, y):
    a = math.atan2(y - 64, x - 64) + math.pi / 2
    d = math.hypot(x - 64, y - 64)
    k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    r = 26 + 34 * abs(1 - 2 * k)
    return (250, 200, 40, 1.0) if d <= r else (0, 0, 0, 0.0)
save("spr_reward_0", 128, 128, star)
# 21: sort arrow, a triangle pointing down, 128 px with its origin at the
# centre: the library's table scales it by one line over 128.
save("spr_sort_0", 128, 128, lambda x, y: 1.0 if 36 <= y <= 92 and abs(x - 64) <= (92 - y) * 5 / 7 else 0.0)
# ob_delete's own sprite: a bin.
save("spr_delete_0", S, S, union(rect(7, 7, 25, 9), rect(13, 4, 19, 7), minus(rect(9, 11, 23, 28), union(rect(12, 14, 13.5, 25), rect(15.25, 14, 16.75, 25), rect(18.5, 14, 20, 25)))))
# ob_account's own sprite: a person in a ring.
save("spr_account_0", S, S, union(ring(c, c, 14, 2), disc(c, 12, 5), lambda x, y: 1.0 if math.hypot(x - c, y - 30) <= 10 and y <= 27 else 0.0))
# 24: the icon toolbar's squares, one frame per entry in the toolbar's
# order: print (a printer with its sheet), settings (the toothed wheel),
# sync (two arrows chasing round a ring), report bug (a beetle), help (a
# question mark in a ring), about (an i in a ring).
printer = union(minus(rect(10, 4, 22, 12), rect(12.5, 6.5, 19.5, 12)),
                minus(rect(4, 11, 28, 23), rect(7, 14, 25, 23)), rect(7, 14, 9, 16),
                minus(rect(9, 18, 23, 28), rect(11.5, 18, 20.5, 25.5)))
save("spr_toolbar_0", S, S, printer)
save("spr_toolbar_1", S, S, gear)
def sync(x, y):
    a = math.atan2(y - c, x - c)
    on_ring = abs(math.hypot(x - c, y - c) - 10) <= 1.8 and not (-0.5 < a < 0.3) and not (2.6 < a or a < -2.8)
    heads = strokes([(26, 10, 26, 16), (26, 16, 20, 16), (6, 22, 6, 16), (6, 16, 12, 16)], 3)(x, y)
    return 1.0 if on_ring or heads else 0.0
save("spr_toolbar_2", S, S, sync)
def beetle(x, y):
    body = ((x - c) / 7.5) ** 2 + ((y - 19) / 9.5) ** 2 <= 1
    head = math.hypot(x - c, y - 8.5) <= 4
    legs = strokes([(9, 15, 4, 12), (9, 20, 3, 20), (9, 25, 4, 28), (23, 15, 28, 12), (23, 20, 29, 20),
                    (23, 25, 28, 28), (14, 6, 11, 2), (18, 6, 21, 2)], 2)(x, y)
    seam = abs(x - c) <= 0.8 and 12 <= y <= 28
    return 1.0 if (body and not seam) or head or legs else 0.0
save("spr_toolbar_3", S, S, beetle)
def question(x, y):
    d = math.hypot(x - c, y - 12.5)
    a = math.atan2(y - 12.5, x - c)
    hook = abs(d - 5) <= 1.6 and not (0.9 < a < 2.6)
    stem = strokes([(c + 2.5, 16.5, c, 19), (c, 19, c, 21)], 3.2)(x, y)
    return 1.0 if ring(c, c, 13, 3)(x, y) or hook or stem or disc(c, 25, 2)(x, y) else 0.0
save("spr_toolbar_4", S, S, question)
save("spr_toolbar_5", S, S, union(ring(c, c, 13, 3), disc(c, 10, 2.2), rect(c - 1.6, 14, c + 1.6, 24)))
