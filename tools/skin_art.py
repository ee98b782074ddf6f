#!/usr/bin/env python3
"""Draws the control panel's skin: every bitmap, icon and cursor that tw's
resource script names, into one directory (skin_<id>.png, icon_<id>.ico,
cursor_<id>.cur). tw decodes the PNGs once at run time.

    skin_art.py --out DIR [--fonts DIR] [--version-header resources/version.h] [--format png|bmp ...]

What it draws and where each piece sits come from the sources the control
panel is built from: the pages and their buttons from panel/page_table.h, the
colours from panel/skin_palette.h, the places of buttons and pictures from
panel/skin_layout.h, the resource numbers from resources/resource_tw.h.

One look throughout: a deep tide-blue header with waves, a pale blue navigation
panel, white-blue pages, and push buttons whose strips hold three frames side by
side (normal, pressed, highlighted). Pieces that sit on a painted background
(buttons, icons) are drawn over the very pixels they cover in the window, so
their rounded corners blend in. Deterministic: the same inputs give the same bytes.
"""
import argparse
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skin_raster import (Canvas, TrueTypeFont, arc_points, bmp_bytes, png_bytes, darker, ellipse, hole, horizontal,  # noqa: E402
                         icon_bytes, lighter, mix, orient, radial, rounded_rect, stops_at, stroke, text_width, vertical)

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')


def source_text(relative):
    with open(os.path.join(SOURCE_ROOT, relative)) as f:
        return f.read()


def read_palette():
    """panel/skin_palette.h: name -> (red, green, blue)."""
    found = re.findall(r'constexpr Rgb k(\w+)\{(\d+), (\d+), (\d+)\};', source_text('panel/skin_palette.h'))
    return {name: (int(r), int(g), int(b)) for name, r, g, b in found}


class Layout:
    """panel/skin_layout.h: each kXxx rectangle as (x, y, width, height), each kXxx number."""
    def __init__(self):
        text = source_text('panel/skin_layout.h')
        self.rects = {name: tuple(int(v) for v in values) for name, *values in
                      re.findall(r'constexpr Rect k(\w+)\{(\d+), (\d+), (\d+), (\d+)\};', text)}
        self.numbers = {name: int(v) for name, v in re.findall(r'constexpr int k(\w+) = (\d+);', text)}

    def __getitem__(self, name):
        return self.rects[name]

    def page_button(self, n):
        x, y, w, h = self.rects['FirstPageButton']
        return x, y + n * self.numbers['PageButtonStep'], w, h


def read_resource_ids():
    """resources/resource_tw.h: every #define NAME number."""
    return {name: int(v) for name, v in re.findall(r'#define (\w+) (\d+)', source_text('resources/resource_tw.h'))}


def read_pages(ids):
    """panel/page_table.h: (button art number, label, glyph) of each page, in button order."""
    rows = re.findall(r'PAGE\((\w+), (\w+), (\w+), "(\w*)", (\w+), "([^"]+)", "(\w+)"\)', source_text('panel/page_table.h'))
    if not rows:
        sys.exit('skin_art: no pages in panel/page_table.h')
    return [(ids[art], label, glyph) for _command, _page, art, _option, _type, label, glyph in rows]


# Colours of the control panel.
PALETTE = read_palette()
NAVY = PALETTE['Heading']          # page headings
TITLE = PALETTE['Title']           # title strip, behind its text
PAGE = PALETTE['Page']             # page background, behind radio buttons and check boxes
MAIN_BACK = PALETTE['MainBack']    # behind the auto-close check box
SLIDER_BACK = PALETTE['SliderBack']
PAGE_TEXT = PALETTE['PageText']
AVAILABLE = PALETTE['Available']
USED = PALETTE['Used']
CACHE = PALETTE['Cache']
TOTAL_BAR = PALETTE['TotalBar']
PEAK_BAR = PALETTE['PeakBar']
WHITE = (255, 255, 255)

BANNER_STOPS = [(0.0, (8, 34, 88)), (0.5, (17, 76, 158)), (1.0, (32, 128, 206))]

IDS = read_resource_ids()
PAGES = read_pages(IDS)

# Window coordinates of the painted parts.
LAYOUT = Layout()
BANNER_TOP = LAYOUT['Banner'][1]
TITLE_HEIGHT = BANNER_TOP  # the title strip reaches down to the banner
NAV_TOP = LAYOUT['Navigation'][1]


class Fonts:
    def __init__(self, directory):
        def load(name):
            path = os.path.join(directory, name)
            if not os.path.exists(path):
                sys.exit('skin_art: font %s not found (install fonts-dejavu-core)' % path)
            return TrueTypeFont(path)
        self.sans = load('DejaVuSans.ttf')
        self.bold = load('DejaVuSans-Bold.ttf')
        self.condensed = load('DejaVuSansCondensed-Bold.ttf')


# ---------------------------------------------------------------------------
# Shared motifs
# ---------------------------------------------------------------------------


def wave_band(canvas, top, amplitude, wavelength, phase, colour, opacity, x0=0, x1=None, bottom=None):
    x1 = canvas.w if x1 is None else x1
    bottom = canvas.h if bottom is None else bottom
    pts = [(x, top + amplitude * math.sin(2 * math.pi * x / wavelength + phase)) for x in range(x0, x1 + 1, 3)]
    pts += [(x1, bottom), (x0, bottom)]
    canvas.fill([orient(pts)], colour, opacity)
    crest = [(x, top + amplitude * math.sin(2 * math.pi * x / wavelength + phase)) for x in range(x0, x1 + 1, 3)]
    canvas.fill(stroke(crest, 1.1, caps=False), WHITE, opacity * 1.6)


def emblem(canvas, cx, cy, r, opacity=1.0):
    """The Tidewarden mark: a blue disc with two white tide waves."""
    canvas.fill([ellipse(cx + r * 0.06, cy + r * 0.1, r, r, 64)], (0, 20, 60), 0.25 * opacity)
    canvas.fill([ellipse(cx, cy, r, r, 64)], (220, 236, 252), opacity)
    inner = r * 0.88
    canvas.fill([ellipse(cx, cy, inner, inner, 64)],
                radial(cx - r * 0.3, cy - r * 0.35, r * 1.5, [(0, (96, 186, 246)), (0.6, (30, 104, 200)), (1, (12, 60, 150))]),
                opacity)
    for k, (dy, width, alpha) in enumerate(((-0.12, 0.13, 1.0), (0.22, 0.11, 0.75))):
        span = inner * (0.78 if k == 0 else 0.7)
        pts = []
        for i in range(25):
            t = i / 24.0
            x = cx - span + 2 * span * t
            pts.append((x, cy + inner * dy - inner * 0.12 * math.sin(2 * math.pi * t * 1.15 + 0.4)))
        canvas.fill(stroke(pts, inner * width), WHITE, alpha * opacity)
    canvas.fill([ellipse(cx, cy - inner * 0.45, inner * 0.7, inner * 0.38, 48)], WHITE, 0.16 * opacity)


def gear_polygon(cx, cy, outer, inner, teeth, rotation=0.0):
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = rotation + i * step
        for da, rad in ((-0.5, inner), (-0.28, outer), (0.28, outer), (0.5, inner)):
            ang = a + da * step * 0.95
            pts.append((cx + rad * math.cos(ang), cy + rad * math.sin(ang)))
    return orient(pts)


def shadow(canvas, cx, cy, rx, ry, opacity=0.18):
    for k in range(4):
        f = 1 - k * 0.22
        canvas.fill([ellipse(cx, cy, rx * f, ry * f, 40)], (20, 40, 80), opacity * 0.35)


# ---------------------------------------------------------------------------
# Main window
# ---------------------------------------------------------------------------


def title_colour(y):
    rows = {0: (74, 88, 102), 1: (50, 62, 74), 2: (35, 45, 55), 20: (20, 26, 32), 21: (33, 122, 204)}
    return rows.get(y, TITLE)


def title_strip(width):
    c = Canvas(width, TITLE_HEIGHT)
    for y in range(TITLE_HEIGHT):
        c.fill_rect(0, y, width, y + 1, title_colour(y))
    return c


def title_ends():
    left = title_strip(5)
    left.fill_rect(0, 0, 1, 21, (58, 70, 84))
    right = title_strip(5)
    right.fill_rect(4, 0, 5, 21, (14, 18, 22))
    return left, title_strip(1), right


def banner(fonts):
    c = Canvas(750, 80)
    h = horizontal(0, 750, BANNER_STOPS)
    c.fill_rect(0, 0, 750, 80, lambda x, y: mix(h(x, y), WHITE, 0.10 * (1 - y / 80.0)))
    wave_band(c, 52, 5, 260, 0.3, (120, 190, 250), 0.10)
    wave_band(c, 60, 4, 190, 2.1, (150, 210, 255), 0.10)
    wave_band(c, 68, 3.5, 150, 4.0, (190, 228, 255), 0.12)
    # a glowing history line at the right: the product watches memory
    pts = [(470 + i * 13, 30 - 12 * math.sin(i * 0.55) * math.exp(-i * 0.03) - i * 0.35) for i in range(21)]
    c.fill(stroke(pts, 4.0), (120, 200, 255), 0.12)
    c.fill(stroke(pts, 1.4), WHITE, 0.55)
    for x, y in pts[::4]:
        c.fill([ellipse(x, y, 2.2, 2.2, 16)], WHITE, 0.7)
    emblem(c, 44, 40, 27)
    c.text(fonts.sans, 10, 'QUENVOLT', 86, 19, (150, 200, 246), spacing=2.6)
    c.text(fonts.bold, 30, 'Tidewarden', 85, 49, (0, 20, 60), opacity=0.45)
    c.text(fonts.bold, 30, 'Tidewarden', 84, 48, WHITE)
    c.text(fonts.sans, 12, 'Memory and system file cache optimizer', 86, 67, (196, 224, 250))
    return c


def nav_panel(fonts):
    c = Canvas(166, 448)
    c.fill_rect(0, 0, 166, 448, vertical(0, 448, [(0, (233, 243, 252)), (0.65, (214, 230, 248)), (1, (197, 217, 242))]))
    for y, col in enumerate(((176, 198, 226), (204, 220, 240), (222, 234, 248))):
        c.fill_rect(0, y, 166, y + 1, col)
    c.fill_rect(164, 0, 165, 448, (246, 250, 255))
    c.fill_rect(165, 0, 166, 448, (160, 186, 220))
    c.fill_rect(12, 288, 152, 289, (180, 202, 230))
    c.fill_rect(12, 289, 152, 290, (246, 250, 255))
    emblem(c, 83, 362, 44, opacity=0.22)
    c.text(fonts.bold, 13, 'Tidewarden', 83, 428, (50, 92, 156), align='center')
    c.text(fonts.sans, 9, 'keeps your memory in shape', 83, 441, (80, 112, 160), align='center')
    return c


def page_background():
    c = Canvas(582, 443, PAGE)
    c.fill_rect(0, 0, 582, 8, vertical(0, 8, [(0, (214, 229, 245)), (1, PAGE)]))
    c.fill_rect(0, 0, 1, 420, (200, 216, 236))
    c.fill_rect(1, 0, 2, 420, (238, 245, 252))
    c.fill_rect(0, 420, 582, 443, MAIN_BACK)
    c.fill_rect(0, 420, 582, 421, (212, 228, 245))
    c.fill_rect(0, 421, 582, 422, (252, 254, 255))
    return c


def bottom_edge():
    c = Canvas(584, 6)
    for y, col in enumerate(((212, 228, 245), (188, 208, 234), (168, 192, 224), (148, 175, 212), (128, 158, 200), (108, 140, 186))):
        c.fill_rect(0, y, 584, y + 1, col)
    return c


def right_edge():
    c = Canvas(2, 1)
    c.fill_rect(0, 0, 1, 1, (170, 194, 226))
    c.fill_rect(1, 0, 2, 1, (118, 148, 192))
    return c


# ---------------------------------------------------------------------------
# Buttons: strips of three frames (normal, pressed, highlighted)
# ---------------------------------------------------------------------------


def strip(background, frame):
    """Three frames drawn over copies of the background they will sit on."""
    w, h = background.w, background.h
    out = Canvas(3 * w, h)
    for state in range(3):
        f = background.crop(0, 0, w, h)
        frame(f, state)
        out.paste(f, state * w, 0)
    return out


def push_frame(fonts, label, size=11):
    """The push button of the pages: white-blue, deep blue when pressed."""
    def draw(f, state):
        w, h = f.w, f.h
        shift = 1 if state == 1 else 0
        border = [(128, 165, 210), (20, 70, 150), (58, 128, 214)][state]
        face = [[(0, WHITE), (1, (219, 234, 251))],
                [(0, (28, 86, 176)), (1, (54, 128, 214))],
                [(0, WHITE), (1, (198, 226, 255))]][state]
        text = [(22, 62, 140), WHITE, (0, 72, 178)][state]
        if state != 1:
            f.fill([rounded_rect(0.5, 1.5, w - 0.5, h - 0.2, 4)], (40, 80, 140), 0.10)
        f.fill([rounded_rect(0.5, 0.5, w - 0.5, h - 1, 4)], border)
        f.fill([rounded_rect(1.5, 1.5, w - 1.5, h - 2, 3)], vertical(1, h - 2, face))
        if state != 1:
            f.fill([rounded_rect(2, 2, w - 2, h * 0.45, 2)], WHITE, 0.55)
        f.text_centered(fonts.bold, size, label, w / 2 + shift, h / 2 - 0.5 + shift, text)
    return draw


def status_frame(fonts, label, colour, glyph):
    def draw(f, state):
        w, h = f.w, f.h
        shift = 1 if state == 1 else 0
        base = [colour, darker(colour, 0.22), lighter(colour, 0.14)][state]
        f.fill([rounded_rect(1, 2, w - 1, h - 0.5, 7)], (30, 50, 80), 0.16)
        f.fill([rounded_rect(1, 1, w - 1, h - 2, 7)], darker(base, 0.35))
        f.fill([rounded_rect(2, 2, w - 2, h - 3, 6)],
               vertical(2, h - 3, [(0, lighter(base, 0.38)), (0.48, lighter(base, 0.08)), (0.52, base), (1, darker(base, 0.12))]))
        if state != 1:
            f.fill([rounded_rect(4, 3, w - 4, h * 0.45, 4)], WHITE, 0.28)
        if state == 2:
            f.fill([hole(rounded_rect(2, 2, w - 2, h - 3, 6)), orient(rounded_rect(1, 1, w - 1, h - 2, 7))], WHITE, 0.35)
        glyph(f, 24 + shift, h / 2 - 1 + shift)
        f.text_centered(fonts.bold, 13, label, w / 2 + 10 + shift, h / 2 - 1 + shift, (0, 0, 0), opacity=0.25)
        f.text_centered(fonts.bold, 13, label, w / 2 + 9 + shift, h / 2 - 2 + shift, WHITE)
    return draw


def glyph_stop(f, cx, cy):
    f.fill([rounded_rect(cx - 6, cy - 6, cx + 6, cy + 6, 2)], WHITE)


def glyph_play(f, cx, cy):
    f.fill([orient([(cx - 5, cy - 7), (cx + 7, cy), (cx - 5, cy + 7)])], WHITE)


# Small line-art glyphs of the navigation buttons, drawn in one colour.
def nav_glyph(kind):
    def status(f, cx, cy, col):
        for i, hgt in enumerate((5, 9, 7, 12)):
            x = cx - 7 + i * 4
            f.fill([rounded_rect(x, cy + 6 - hgt, x + 3, cy + 6, 0.8)], col)

    def optimize(f, cx, cy, col):
        f.fill([orient([(cx + 2, cy - 8), (cx - 6, cy + 1), (cx - 0.5, cy + 1), (cx - 2.5, cy + 8), (cx + 6, cy - 1.5), (cx + 0.5, cy - 1.5)])], col)

    def settings(f, cx, cy, col):
        f.fill([gear_polygon(cx, cy, 7.5, 5.6, 8), hole(ellipse(cx, cy, 2.6, 2.6, 20))], col)

    def advanced(f, cx, cy, col):
        for i, k in enumerate((-2, 3, -4)):
            x = cx - 5 + i * 5
            f.fill(stroke([(x, cy - 7), (x, cy + 7)], 1.2), col)
            f.fill([rounded_rect(x - 2.2, cy + k - 1.6, x + 2.2, cy + k + 1.6, 0.8)], col)

    def data_safe(f, cx, cy, col):
        pts = [(cx, cy - 8), (cx + 7, cy - 5), (cx + 6, cy + 2), (cx, cy + 8), (cx - 6, cy + 2), (cx - 7, cy - 5)]
        f.fill([orient(pts)], col)
        f.fill(stroke([(cx - 3, cy), (cx - 0.5, cy + 2.6), (cx + 3.5, cy - 2.8)], 1.6), WHITE, 0.95)

    def furlex(f, cx, cy, col):
        f.fill([rounded_rect(cx - 8, cy - 4.5, cx + 8, cy + 3.5, 1)], col)
        for i in range(4):
            f.fill([rounded_rect(cx - 7 + i * 4, cy + 3.5, cx - 5 + i * 4, cy + 6.5, 0.3)], col)
        for i in range(3):
            f.fill([rounded_rect(cx - 6 + i * 4.5, cy - 2.5, cx - 3 + i * 4.5, cy + 1.5, 0.3)], WHITE, 0.8)

    def tuning(f, cx, cy, col):
        f.fill([rounded_rect(cx - 8, cy - 7, cx + 8, cy + 7, 1.5), hole(rounded_rect(cx - 6.5, cy - 3.5, cx + 6.5, cy + 5.5, 0.5))], col)
        f.fill([rounded_rect(cx - 5, cy - 2, cx - 0.5, cy + 0.8, 0.2), rounded_rect(cx + 0.5, cy - 2, cx + 5, cy + 0.8, 0.2),
                rounded_rect(cx - 5, cy + 1.5, cx - 0.5, cy + 4.2, 0.2), rounded_rect(cx + 0.5, cy + 1.5, cx + 5, cy + 4.2, 0.2)], col, 0.6)

    def update(f, cx, cy, col):
        f.fill(stroke(arc_points(cx, cy, 6, -60, 230, 24), 2.0, caps=False), col)
        tip = (cx + 6 * math.cos(math.radians(-60)), cy + 6 * math.sin(math.radians(-60)))
        f.fill([orient([(tip[0] - 4.5, tip[1] - 2.5), (tip[0] + 3.5, tip[1] - 4), (tip[0] + 1, tip[1] + 3.5)])], col)

    return {'status': status, 'optimize': optimize, 'settings': settings, 'advanced': advanced,
            'datasafe': data_safe, 'furlex': furlex, 'tuning': tuning, 'update': update}[kind]


def nav_frame(fonts, label, glyph):
    def draw(f, state):
        w, h = f.w, f.h
        if state == 0:
            f.fill([rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 4)], (190, 210, 236), 0.9)
            f.fill([rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 3)], vertical(1, h - 1, [(0, (252, 254, 255)), (1, (226, 238, 252))]))
            text, icon = (30, 64, 132), (44, 96, 178)
        elif state == 1:
            f.fill([rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 4)], (16, 58, 134))
            f.fill([rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 3)],
                   vertical(1, h - 1, [(0, (70, 146, 230)), (0.5, (38, 108, 202)), (1, (22, 78, 168))]))
            f.fill([rounded_rect(2, 2, w - 2, h * 0.48, 2)], WHITE, 0.18)
            f.fill(stroke([(w - 15, h / 2 - 4.5), (w - 10.5, h / 2), (w - 15, h / 2 + 4.5)], 2.0), WHITE)
            text, icon = WHITE, WHITE
        else:
            f.fill([rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 4)], (96, 158, 230))
            f.fill([rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 3)], vertical(1, h - 1, [(0, WHITE), (1, (208, 232, 255))]))
            f.fill(stroke([(w - 15, h / 2 - 4.5), (w - 10.5, h / 2), (w - 15, h / 2 + 4.5)], 1.6), (60, 130, 215))
            text, icon = (0, 70, 176), (0, 96, 210)
        glyph(f, 16, h / 2, icon)
        # Long labels take the condensed face so that they clear the arrow.
        font = fonts.bold if 32 + text_width(fonts.bold, 12, label) < w - 20 else fonts.condensed
        cap = font.cap_height * 12 / font.units_per_em
        f.text(font, 12, label, 32, h / 2 + cap / 2, text)
    return draw


def banner_frame(fonts, label):
    def draw(f, state):
        w, h = f.w, f.h
        fill, alpha, border, balpha, text = [(WHITE, 0.14, WHITE, 0.45, WHITE),
                                             (WHITE, 0.88, WHITE, 1.0, (18, 70, 150)),
                                             (WHITE, 0.30, WHITE, 0.9, WHITE)][state]
        f.fill([orient(rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 5)), hole(rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 4))], border, balpha)
        f.fill([rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 4)], fill, alpha)
        f.text_centered(fonts.bold, 10.5, label, w / 2, h / 2 - 0.5, text)
    return draw


def close_frame(fonts):
    def draw(f, state):
        w, h = f.w, f.h
        text = (206, 212, 218)
        if state == 1:
            f.fill([rounded_rect(1, 1, w - 1, h - 2, 3)], (160, 28, 24))
            text = WHITE
        elif state == 2:
            f.fill([rounded_rect(1, 1, w - 1, h - 2, 3)], vertical(1, h - 2, [(0, (236, 86, 70)), (1, (196, 42, 34))]))
            text = WHITE
        f.text(fonts.sans, 11, 'Close', 5, h / 2 + 3.5, text)
        x, y = w - 10, h / 2 - 1
        f.fill(stroke([(x - 3.5, y - 3.5), (x + 3.5, y + 3.5)], 1.6) + stroke([(x - 3.5, y + 3.5), (x + 3.5, y - 3.5)], 1.6), text)
    return draw


# ---------------------------------------------------------------------------
# Page pictures (60 x 60 unless noted)
# ---------------------------------------------------------------------------


def icon_settings(c):
    shadow(c, 28, 55, 22, 3.5)
    c.fill([gear_polygon(26, 27, 22, 17, 9, 0.15), hole(ellipse(26, 27, 7, 7, 32))],
           radial(18, 16, 40, [(0, (120, 180, 240)), (0.5, (40, 110, 205)), (1, (16, 62, 150))]))
    c.fill([hole(ellipse(26, 27, 12.5, 12.5, 40)), orient(ellipse(26, 27, 14, 14, 40))], WHITE, 0.35)
    c.fill([gear_polygon(45, 44, 11, 8.2, 7, 0.3), hole(ellipse(45, 44, 3.4, 3.4, 24))],
           radial(41, 39, 18, [(0, (255, 206, 110)), (0.6, CACHE), (1, (206, 112, 18))]))


def icon_profiles(c):
    shadow(c, 30, 55, 24, 3.5)
    c.fill([rounded_rect(6, 12, 24, 20, 2)], (206, 138, 34))
    c.fill([rounded_rect(6, 16, 54, 52, 3)], vertical(16, 52, [(0, (228, 166, 58)), (1, (196, 128, 30))]))
    c.fill([rounded_rect(15, 6, 45, 40, 1.5)], (170, 180, 196))
    c.fill([rounded_rect(16, 7, 44, 39, 1)], vertical(7, 39, [(0, WHITE), (1, (232, 238, 246))]))
    for i in range(6):
        c.fill([rounded_rect(20, 12 + i * 4, 40 - (i % 3) * 4, 13.4 + i * 4, 0.5)], (120, 150, 196))
    c.fill([orient([(4, 25), (56, 25), (52, 53), (8, 53)])], vertical(25, 53, [(0, (255, 214, 100)), (1, (236, 162, 42))]))
    c.fill([orient([(5, 25.5), (55, 25.5), (54.7, 27), (5.3, 27)])], WHITE, 0.5)
    c.fill([ellipse(45, 45, 11, 11, 40)], (10, 60, 140))
    c.fill([ellipse(45, 45, 10, 10, 40)], radial(42, 41, 14, [(0, (96, 170, 240)), (1, (22, 88, 186))]))
    c.fill(stroke([(41.5, 50), (41.5, 40)], 2.0) + [orient([(38, 42), (41.5, 37.5), (45, 42)])], WHITE)
    c.fill(stroke([(48.5, 40), (48.5, 50)], 2.0) + [orient([(45, 48), (52, 48), (48.5, 52.5)])], WHITE)


def icon_advanced(c):
    shadow(c, 30, 55, 24, 3.5)
    c.fill([rounded_rect(6, 6, 54, 52, 9)], (14, 52, 128))
    c.fill([rounded_rect(7, 7, 53, 51, 8)], vertical(7, 51, [(0, (82, 150, 228)), (1, (24, 80, 172))]))
    c.fill([rounded_rect(8, 8, 52, 26, 7)], WHITE, 0.16)
    knobs = ((18, 34, AVAILABLE), (30, 20, CACHE), (42, 30, (240, 244, 250)))
    for x, y, col in knobs:
        c.fill([rounded_rect(x - 1.6, 13, x + 1.6, 45, 1.6)], (10, 40, 100), 0.55)
        c.fill([rounded_rect(x - 6, y - 4, x + 6, y + 4, 2.5)], darker(col, 0.35))
        c.fill([rounded_rect(x - 5, y - 3, x + 5, y + 3, 2)], vertical(y - 3, y + 3, [(0, lighter(col, 0.45)), (1, col)]))


def icon_furlex(c):
    shadow(c, 30, 53, 26, 3)
    c.fill([rounded_rect(3, 16, 57, 43, 2)], (14, 84, 40))
    c.fill([rounded_rect(4, 17, 56, 42, 1.5)], vertical(17, 42, [(0, (64, 184, 100)), (1, (26, 122, 58))]))
    for i in range(12):
        x = 6 + i * 4.2
        if 27 < x < 31:
            continue
        c.fill([rounded_rect(x, 42, x + 2.6, 48, 0.4)], vertical(42, 48, [(0, (250, 214, 110)), (1, (200, 150, 40))]))
    for i in range(4):
        x = 7 + i * 12.4
        c.fill([rounded_rect(x, 21, x + 9.5, 36, 1)], (30, 32, 40))
        c.fill([rounded_rect(x + 1, 22, x + 8.5, 25, 0.6)], WHITE, 0.18)
    c.fill([rounded_rect(4, 17, 56, 19.5, 1)], WHITE, 0.3)
    # freed memory rising
    for i, (x, y, r) in enumerate(((46, 10, 4.2), (53, 4.5, 2.8), (39, 5, 2.2))):
        c.fill([ellipse(x, y, r, r, 24)], radial(x - r / 3, y - r / 3, r * 1.6, [(0, WHITE), (1, (96, 176, 246))]))


def icon_data_safe(c):
    shadow(c, 30, 56, 20, 3)
    pts = [(30, 3), (52, 10), (50, 30), (30, 56), (10, 30), (8, 10)]
    smooth = []
    for i in range(len(pts)):
        a, b = pts[i], pts[(i + 1) % len(pts)]
        for k in range(6):
            t = k / 6
            smooth.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t - (4 * t * (1 - t) if i in (2, 3) else 0)))
    c.fill([orient(smooth)], (12, 58, 136))
    inner = [(30, 6), (49, 12), (47.5, 30), (30, 52), (12.5, 30), (11, 12)]
    c.fill([orient(inner)], radial(22, 14, 48, [(0, (120, 186, 246)), (0.55, (40, 112, 206)), (1, (18, 66, 156))]))
    c.fill([orient([(30, 6), (49, 12), (48.5, 22), (11.5, 22), (11, 12)])], WHITE, 0.2)
    c.fill(stroke([(19.5, 29), (27, 37), (41, 19)], 5.0), (8, 40, 100), 0.35)
    c.fill(stroke([(19, 28), (26.5, 36), (40.5, 18)], 4.6), WHITE)


def icon_tuning(c):
    shadow(c, 30, 55, 24, 3.5)
    c.fill([rounded_rect(4, 8, 50, 46, 3)], (20, 60, 130))
    c.fill([rounded_rect(5, 9, 49, 17, 2.5)], horizontal(5, 49, [(0, (40, 110, 204)), (1, (84, 160, 236))]))
    c.fill([rounded_rect(5, 16, 49, 45, 1)], vertical(16, 45, [(0, (236, 244, 252)), (1, (200, 220, 244))]))
    for x, y in ((8, 19), (27.5, 19), (8, 32.5), (27.5, 32.5)):
        c.fill([rounded_rect(x, y, x + 18.5, y + 11, 1)], vertical(y, y + 11, [(0, (150, 196, 244)), (1, (88, 150, 224))]))
    for x in (40, 44):
        c.fill([ellipse(x, 12.8, 1.6, 1.6, 12)], WHITE, 0.9)
    # the wrench
    head = ellipse(46, 39, 8.5, 8.5, 40)
    ang = math.radians(135)
    ux, uy = math.cos(ang), math.sin(ang)
    px, py = -uy, ux
    handle = [(46 + ux * 4 + px * 2.8, 39 + uy * 4 + py * 2.8), (46 + ux * 21 + px * 3.2, 39 + uy * 21 + py * 3.2),
              (46 + ux * 21 - px * 3.2, 39 + uy * 21 - py * 3.2), (46 + ux * 4 - px * 2.8, 39 + uy * 4 - py * 2.8)]
    jaw = [(46 - ux * 2 + px * 3, 39 - uy * 2 + py * 3), (46 - ux * 12 + px * 3, 39 - uy * 12 + py * 3),
           (46 - ux * 12 - px * 3, 39 - uy * 12 - py * 3), (46 - ux * 2 - px * 3, 39 - uy * 2 - py * 3)]
    shape = [orient(head), orient(handle), hole(jaw)]
    c.fill(shape, (50, 56, 66))
    c.fill([orient(ellipse(46, 39, 7.3, 7.3, 40)), hole(jaw)] + [orient([(a + 0.0, b) for a, b in handle])],
           radial(42, 34, 26, [(0, (236, 240, 246)), (0.6, (170, 178, 190)), (1, (120, 128, 140))]))
    c.fill([orient(ellipse(43, 37, 1.6, 1.6, 12))], WHITE, 0.6)


def icon_optimize(c):
    """63 x 50: a speed gauge with its needle high."""
    cx, cy, ro, ri = 31.5, 40, 27, 18
    shadow(c, cx, 47.5, 26, 2.5)
    c.fill([orient(arc_points(cx, cy + 1, ro + 2, 180, 360, 40))], (16, 44, 100))
    c.fill([orient(arc_points(cx, cy + 1, ro + 1, 180, 360, 40))], radial(cx, cy - 12, 40, [(0, (70, 110, 170)), (1, (24, 48, 92))]))
    segments = 36
    for k in range(segments):
        a0 = 180 + 180 * k / segments
        a1 = 180 + 180 * (k + 1) / segments + 0.6
        col = stops_at([(0, (60, 210, 90)), (0.5, (250, 214, 60)), (0.75, (250, 150, 40)), (1, (236, 52, 36))], k / (segments - 1))
        outer = arc_points(cx, cy, ro - 2, a0, a1, 3)
        inner = arc_points(cx, cy, ri, a1, a0, 3)
        c.fill([orient(outer + inner)], col)
    for k in range(7):
        a = math.radians(180 + 30 * k)
        c.fill(stroke([(cx + (ri - 1) * math.cos(a), cy + (ri - 1) * math.sin(a)),
                       (cx + (ri - 5) * math.cos(a), cy + (ri - 5) * math.sin(a))], 1.3), WHITE, 0.85)
    a = math.radians(-38)
    tip = (cx + 21 * math.cos(a), cy + 21 * math.sin(a))
    px, py = -math.sin(a), math.cos(a)
    c.fill([orient([(cx + px * 3, cy + py * 3), tip, (cx - px * 3, cy - py * 3)])], WHITE)
    c.fill([ellipse(cx, cy, 4.5, 4.5, 24)], radial(cx - 1, cy - 1, 6, [(0, (250, 250, 255)), (1, (150, 160, 180))]))
    c.fill([rounded_rect(cx - ro - 2, cy, cx + ro + 2, cy + 3.5, 1.5)], (16, 44, 100))


def icon_cache(c):
    shadow(c, 28, 55, 21, 3.2)

    def disk(top, colour):
        body = vertical(top, top + 12, [(0, lighter(colour, 0.1)), (1, darker(colour, 0.2))])
        c.fill([orient(ellipse(28, top + 12, 19, 5.5, 48)), orient([(9, top), (47, top), (47, top + 12), (9, top + 12)])], darker(colour, 0.4))
        c.fill([orient(ellipse(28, top + 11.5, 18, 5, 48)), orient([(10, top), (46, top), (46, top + 11.5), (10, top + 11.5)])],
               lambda x, y: mix(body(x, y), WHITE, 0.35 * max(0.0, 1 - abs(x - 20) / 9.0)))
        c.fill([ellipse(28, top, 19, 5.5, 48)], darker(colour, 0.4))
        c.fill([ellipse(28, top, 18, 4.8, 48)], radial(24, top - 2, 22, [(0, lighter(colour, 0.6)), (1, lighter(colour, 0.15))]))

    disk(36, (214, 122, 20))
    disk(24, CACHE)
    disk(12, (255, 190, 80))
    c.fill([ellipse(46, 46, 10, 10, 40)], (10, 60, 140))
    c.fill([ellipse(46, 46, 9, 9, 40)], radial(43, 42, 13, [(0, (96, 170, 240)), (1, (22, 88, 186))]))
    c.fill(stroke(arc_points(46, 46, 4.6, -70, 220, 20), 1.8, caps=False), WHITE)
    tip = (46 + 4.6 * math.cos(math.radians(-70)), 46 + 4.6 * math.sin(math.radians(-70)))
    c.fill([orient([(tip[0] - 3.5, tip[1] - 2.2), (tip[0] + 3, tip[1] - 3), (tip[0] + 0.8, tip[1] + 3)])], WHITE)


# ---------------------------------------------------------------------------
# Memory status page pieces
# ---------------------------------------------------------------------------


def meter_panel(fonts):
    c = Canvas(53, 94, (0, 0, 0))
    c.fill_rect(0, 0, 53, 94, (96, 108, 122))
    c.fill_rect(1, 1, 52, 93, (22, 24, 28))
    c.fill_rect(2, 2, 51, 92, (0, 0, 0))
    for j in range(20):
        y = 12 + 3 * j
        c.fill_rect(8, y, 41, y + 1, (0, 52, 0))
        c.fill_rect(8, y + 1, 41, y + 2, (0, 38, 0))
    for j in (0, 10, 19):
        y = 12 + 3 * j
        c.fill_rect(43, y, 46, y + 2, (0, 110, 0))
    c.text(fonts.bold, 7, 'FREE', 26.5, 9, (0, 150, 0), align='center')
    c.fill_rect(4, 73, 49, 74, (0, 60, 0))
    return c


def lit_segment():
    c = Canvas(33, 2)
    c.fill_rect(0, 0, 33, 1, (150, 255, 150))
    c.fill_rect(0, 1, 33, 2, (0, 214, 0))
    return c


def section_ribbon():
    c = Canvas(563, 29, PAGE)
    c.fill([rounded_rect(0.5, 3.5, 562.5, 26.5, 7)], (200, 219, 241))
    c.fill([rounded_rect(1.5, 4.5, 561.5, 25.5, 6)], vertical(4, 26, [(0, (242, 248, 255)), (1, (220, 235, 252))]))
    c.fill([rounded_rect(3, 5.5, 560, 14, 4)], WHITE, 0.6)
    wave_band(c, 17, 2.2, 120, 0.0, (150, 196, 240), 0.12, x0=300, x1=558, bottom=25)
    for i, col in enumerate((AVAILABLE, USED, CACHE)):
        c.fill([ellipse(16 + i * 11, 15, 3.6, 3.6, 20)], darker(col, 0.25))
        c.fill([ellipse(16 + i * 11, 15, 2.8, 2.8, 20)], radial(15 + i * 11, 14, 4, [(0, lighter(col, 0.5)), (1, col)]))
    return c


def chart_shadows():
    right = Canvas(3, 93)
    for x, col in enumerate(((160, 176, 194), (200, 212, 226), (232, 239, 248))):
        right.fill_rect(x, 0, x + 1, 93, col)
    bottom = Canvas(455, 4)
    for y, col in enumerate(((160, 176, 194), (196, 209, 224), (224, 233, 244), (242, 247, 252))):
        bottom.fill_rect(0, y, 455, y + 1, col)
    return right, bottom


def bar_pieces(colour):
    c = Canvas(15, 13, (217, 223, 231))
    c.fill([rounded_rect(0, 0.5, 15, 12.5, 5.5)], darker(colour, 0.3))
    c.fill([rounded_rect(0.8, 1.2, 14.2, 11.8, 4.8)],
           vertical(1, 12, [(0, lighter(colour, 0.55)), (0.45, lighter(colour, 0.12)), (0.5, colour), (1, darker(colour, 0.18))]))
    c.fill([rounded_rect(2, 2, 13, 5.5, 1.8)], WHITE, 0.35)
    return c.crop(0, 0, 7, 13), c.crop(7, 0, 1, 13), c.crop(8, 0, 7, 13)


def groove_pieces():
    c = Canvas(7, 25, PAGE)
    c.fill([rounded_rect(0, 2, 7, 23, 3)], (186, 210, 234))
    c.fill([rounded_rect(1, 3, 6, 22, 2.2)], vertical(3, 22, [(0, (226, 240, 252)), (0.4, SLIDER_BACK), (1, (246, 251, 255))]))
    return c.crop(0, 0, 3, 25), c.crop(3, 0, 1, 25), c.crop(4, 0, 3, 25)


def separator():
    c = Canvas(400, 1)
    c.fill_rect(0, 0, 400, 1, horizontal(0, 400, [(0, NAVY), (0.55, (110, 164, 226)), (1, PAGE)]))
    return c


# ---------------------------------------------------------------------------
# About box
# ---------------------------------------------------------------------------


def about_box(fonts, version):
    c = Canvas(524, 373, PAGE)
    h = horizontal(0, 524, BANNER_STOPS)
    c.fill_rect(0, 0, 524, 118, lambda x, y: mix(h(x, y), WHITE, 0.10 * (1 - y / 118.0)))
    wave_band(c, 88, 6, 240, 0.7, (120, 190, 250), 0.10, bottom=118)
    wave_band(c, 98, 4, 170, 2.6, (170, 220, 255), 0.12, bottom=118)
    c.fill_rect(0, 118, 524, 120, (33, 122, 204))
    emblem(c, 60, 58, 36)
    c.text(fonts.sans, 11, 'QUENVOLT', 112, 36, (150, 200, 246), spacing=3.0)
    c.text(fonts.bold, 36, 'Tidewarden', 111, 76, (0, 20, 60), opacity=0.45)
    c.text(fonts.bold, 36, 'Tidewarden', 110, 75, WHITE)
    c.text(fonts.sans, 13, 'Memory and system file cache optimizer', 112, 100, (196, 224, 250))
    c.fill_rect(0, 120, 524, 300, vertical(120, 300, [(0, WHITE), (1, (240, 246, 253))]))
    # a little history chart, as on the memory status page
    c.fill([rounded_rect(20, 140, 90, 250, 4)], (40, 52, 66))
    c.fill([rounded_rect(21, 141, 89, 249, 3)], (0, 0, 0))
    for x in range(25, 89, 8):
        c.fill_rect(x, 142, x + 1, 248, (0, 96, 0))
    for y in range(146, 248, 8):
        c.fill_rect(22, y, 88, y + 1, (0, 96, 0))
    for col, base, amp, ph in ((AVAILABLE, 178, 10, 0.0), (USED, 214, 8, 1.7), (CACHE, 232, 5, 3.1)):
        pts = [(22 + i * 4, base + amp * math.sin(i * 0.55 + ph) * (0.6 + 0.4 * math.cos(i * 0.21))) for i in range(17)]
        c.fill(stroke(pts, 1.5), col)
    c.text(fonts.bold, 16, 'Quenvolt Tidewarden', 108, 154, NAVY)
    c.text(fonts.sans, 12, 'Version ' + version, 108, 177, PAGE_TEXT)
    c.fill_rect(108, 188, 470, 189, (210, 224, 242))
    c.text(fonts.sans, 12, 'Keeps the system file cache in shape, frees memory', 108, 208, PAGE_TEXT)
    c.text(fonts.sans, 12, 'when it runs short and guards your data on disk.', 108, 225, PAGE_TEXT)
    c.text(fonts.sans, 11, 'Copyright (C) 2026 Quenvolt. All rights reserved.', 108, 250, (110, 120, 132))
    c.fill_rect(0, 300, 524, 373, vertical(300, 373, [(0, (226, 238, 251)), (1, (204, 223, 245))]))
    c.fill_rect(0, 300, 524, 301, (190, 212, 238))
    c.fill_rect(0, 301, 524, 302, WHITE)
    for i, (label, col) in enumerate((('Service', AVAILABLE), ('Tray monitor', CACHE), ('Control panel', TOTAL_BAR))):
        x = 108 + i * 128
        c.fill([ellipse(x + 4, 337, 4, 4, 20)], col)
        c.text(fonts.sans, 11, label, x + 13, 341, (60, 82, 116))
    # a thin frame: the box has no caption of its own
    for x0, y0, x1, y1 in ((0, 0, 524, 1), (0, 372, 524, 373), (0, 0, 1, 373), (523, 0, 524, 373)):
        c.fill_rect(x0, y0, x1, y1, (24, 64, 128))
    return c


# ---------------------------------------------------------------------------
# Icon and cursor
# ---------------------------------------------------------------------------


def app_icon(size):
    c = Canvas(size, size, (0, 0, 0), alpha=0.0)
    s = float(size)
    r = s * 0.22
    c.fill([rounded_rect(0.5, 0.5, s - 0.5, s - 0.5, r)], (10, 46, 118))
    c.fill([rounded_rect(1.3, 1.3, s - 1.3, s - 1.3, r - 0.8)],
           vertical(0, s, [(0, (84, 178, 244)), (0.55, (30, 110, 210)), (1, (14, 66, 164))]))
    waves = ((0.42, 0.11, 1.0), (0.66, 0.09, 0.78)) if size > 16 else ((0.5, 0.16, 1.0),)
    for y0, width, alpha in waves:
        pts = [(s * (0.12 + 0.76 * i / 20), s * y0 - s * 0.1 * math.sin(2 * math.pi * i / 20 * 1.1 + 0.3)) for i in range(21)]
        c.fill(stroke(pts, s * width), WHITE, alpha)
    if size > 16:
        c.fill([rounded_rect(s * 0.14, s * 0.08, s * 0.86, s * 0.36, s * 0.12)], WHITE, 0.18)
    return c


def hand_cursor():
    c = Canvas(32, 32, (0, 0, 0), alpha=0.0)
    parts = [rounded_rect(8, 1, 13, 18, 2.5),       # index finger
             rounded_rect(12.5, 9, 17.5, 19, 2.5),  # middle finger
             rounded_rect(17, 10, 21.5, 20, 2.2),   # ring finger
             rounded_rect(21, 11.5, 25, 21, 2.0),   # little finger
             rounded_rect(8, 14, 25, 27, 4),        # palm
             rounded_rect(10, 25, 23.5, 30, 1)]     # cuff
    thumb_axis = [(4.2, 15.2), (9.5, 22.5)]
    shape = [orient(p) for p in parts] + stroke(thumb_axis, 4.6)
    # black outline: the shape grown by one pixel, then the white hand over it
    grown = [orient(rounded_rect(7, 0, 14, 19, 3.3)), orient(rounded_rect(11.5, 8, 18.5, 20, 3.3)),
             orient(rounded_rect(16, 9, 22.5, 21, 3.0)), orient(rounded_rect(20, 10.5, 26, 22, 2.8)),
             orient(rounded_rect(7, 13, 26, 28, 5)), orient(rounded_rect(9, 24, 24.5, 31, 1.6))] + stroke(thumb_axis, 6.6)
    c.fill(grown, (0, 0, 0), ss=6)
    c.fill(shape, WHITE, ss=6)
    c.fill([rounded_rect(10, 25, 23.5, 30, 1)], (214, 222, 232))
    for x in (12.8, 17.3, 21.3):
        c.fill(stroke([(x, 14.5), (x, 18.5)], 0.9), (90, 96, 104))
    return c


# ---------------------------------------------------------------------------


def read_version(header):
    numbers = {}
    with open(header) as f:
        for name, value in re.findall(r'#define TW_VERSION_(MAJOR|MINOR|PATCH|BUILD) (\d+)', f.read()):
            numbers[name] = value
    return '.'.join(numbers[k] for k in ('MAJOR', 'MINOR', 'PATCH', 'BUILD'))


def build(fonts, version):
    """Every picture by resource number: (kind, canvas or canvases)."""
    art = {}
    left, middle, right = title_ends()
    art[267], art[268], art[269] = left, middle, right
    top = banner(fonts)
    art[264] = top
    nav = nav_panel(fonts)
    art[265] = nav
    page = page_background()
    art[262] = page
    art[263] = bottom_edge()
    art[266] = right_edge()

    # Navigation: the page buttons in the order of the page table, the update
    # button below them; each drawn over the panel where it sits.
    buttons = PAGES + [(IDS['IDB_BUTTON_UPDATE'], 'Check for Update', 'update')]
    for i, (rid, label, kind) in enumerate(buttons):
        x, y, w, h = LAYOUT.page_button(i)
        art[rid] = strip(nav.crop(x, y - NAV_TOP, w, h), nav_frame(fonts, label, nav_glyph(kind)))
    for rid, place, label in ((IDS['IDB_BUTTON_ABOUT'], 'AboutButton', 'About'), (IDS['IDB_BUTTON_HELP'], 'HelpButton', 'Help')):
        x, y, w, h = LAYOUT[place]
        art[rid] = strip(top.crop(x, y - BANNER_TOP, w, h), banner_frame(fonts, label))
    _, y, w, h = LAYOUT['CloseButton']
    art[IDS['IDB_BUTTON_CLOSE']] = strip(title_strip(w).crop(0, y, w, h), close_frame(fonts))

    # Page pictures, drawn over the page background where the pages put them.
    def picture(draw, place):
        c = page.crop(*LAYOUT[place])
        draw(c)
        return c
    for name, draw, place in (('SETTINGS', icon_settings, 'PagePicture'), ('PROFILES', icon_profiles, 'ProfilesPicture'),
                              ('ADVANCED', icon_advanced, 'PagePicture'), ('FURLEX', icon_furlex, 'PagePicture'),
                              ('DATA_SAFE', icon_data_safe, 'PagePicture'), ('TUNING', icon_tuning, 'PagePicture'),
                              ('OPTIMIZE', icon_optimize, 'OptimizePicture'), ('CACHE', icon_cache, 'CachePicture')):
        art[IDS['IDB_PICTURE_' + name]] = picture(draw, place)
    art[339] = separator()
    art[308], art[309], art[310] = groove_pieces()

    # Page buttons, each over the page where it sits (the empty-cache button's
    # picture is narrower than its window).
    for name, label, place in (('OPTIMIZE_NOW', 'Optimize Now', 'OptimizeNowButton'),
                               ('EMPTY_CACHE', 'Empty System Cache', 'EmptyCacheButton'),
                               ('DEFAULT_INTERVAL', 'Default', 'DefaultIntervalButton'),
                               ('SAVE_PROFILE', 'Save Profile', 'SaveProfileButton'),
                               ('LOAD_PROFILE', 'Load Profile', 'LoadProfileButton')):
        x, y, w, h = LAYOUT[place]
        if name == 'EMPTY_CACHE':
            w = LAYOUT.numbers['EmptyCacheArtWidth']
        art[IDS['IDB_' + name]] = strip(page.crop(x, y, w, h), push_frame(fonts, label))

    # Memory status page.
    service = LAYOUT['ServiceButton']
    art[280] = strip(page.crop(*service), status_frame(fonts, 'Stop Now', (214, 58, 44), glyph_stop))
    art[281] = strip(page.crop(*service), status_frame(fonts, 'Start Now', (52, 168, 72), glyph_play))
    art[282] = meter_panel(fonts)
    art[283] = lit_segment()
    art[293] = section_ribbon()
    art[294], art[295] = chart_shadows()
    for style, (first, colour) in enumerate(((311, TOTAL_BAR), (317, AVAILABLE), (314, USED), (320, CACHE), (323, PEAK_BAR))):
        art[first], art[first + 1], art[first + 2] = bar_pieces(colour)

    about = about_box(fonts, version)
    art[326] = about
    art[IDS['IDB_ABOUT_OK']] = strip(about.crop(*LAYOUT['AboutOkButton']), push_frame(fonts, 'OK', size=12))
    return art


# Sizes every picture must have (width, height): what the windows rely on.
SIZES = {262: (582, 443), 263: (584, 6), 264: (750, 80), 265: (166, 448), 266: (2, 1), 267: (5, 22), 268: (1, 22),
         269: (5, 22), 346: (489, 27), 287: (120, 21), 288: (120, 21), 289: (165, 20), 280: (417, 32), 281: (417, 32),
         282: (53, 94), 283: (33, 2), 290: (60, 60), 292: (63, 50), 293: (563, 29), 294: (3, 93), 295: (455, 4),
         296: (60, 60), 297: (60, 60), 298: (60, 60), 299: (60, 60), 301: (60, 60), 302: (399, 21), 303: (219, 21),
         304: (489, 21), 305: (279, 21), 306: (279, 21), 307: (60, 60), 308: (3, 25), 309: (1, 25), 310: (3, 25),
         326: (524, 373), 339: (400, 1), 345: (249, 25)}
for _first in (311, 314, 317, 320, 323):
    SIZES[_first], SIZES[_first + 1], SIZES[_first + 2] = (7, 13), (1, 13), (7, 13)
for _art, _label, _glyph in PAGES:
    SIZES[_art] = (489, 27)  # three frames of a page button


PICTURE_WRITERS = {'bmp': bmp_bytes, 'png': png_bytes}


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    with open(path + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(path + '.tmp', path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', required=True)
    parser.add_argument('--fonts', default='/usr/share/fonts/truetype/dejavu')
    parser.add_argument('--version-header', default=os.path.join(os.path.dirname(__file__), '..', 'resources', 'version.h'))
    parser.add_argument('--list', action='store_true', help='print the file names and exit')
    # tw stores the pictures as PNG; the unit tests compare them with the BMPs.
    parser.add_argument('--format', choices=sorted(PICTURE_WRITERS), action='append',
                        help='file format of the pictures (png, the default; bmp; or both, given twice)')
    args = parser.parse_args()
    formats = sorted(set(args.format or ['png']))
    names = ['skin_%d.%s' % (rid, ext) for rid in sorted(SIZES) for ext in formats] + ['icon_143.ico', 'cursor_343.cur']
    if args.list:
        print('\n'.join(names))
        return
    os.makedirs(args.out, exist_ok=True)
    art = build(Fonts(args.fonts), read_version(args.version_header))
    for rid, (w, h) in SIZES.items():
        c = art[rid]
        if (c.w, c.h) != (w, h):
            sys.exit('skin_art: picture %d is %dx%d, expected %dx%d' % (rid, c.w, c.h, w, h))
        for ext in formats:
            write_if_changed(os.path.join(args.out, 'skin_%d.%s' % (rid, ext)), PICTURE_WRITERS[ext](c))
    write_if_changed(os.path.join(args.out, 'icon_143.ico'), icon_bytes([app_icon(s) for s in (48, 32, 16)]))
    write_if_changed(os.path.join(args.out, 'cursor_343.cur'), icon_bytes([hand_cursor()], hotspots=[(10, 1)]))


if __name__ == '__main__':
    main()
