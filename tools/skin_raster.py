"""Drawing primitives of the skin generator: TrueType outlines, an antialiasing
scanline rasteriser, an RGBA canvas and the BMP, PNG, ICO and CUR writers.

Standard library only, and deterministic: the same inputs give the same bytes.
"""
import math
import struct
import zlib

# ---------------------------------------------------------------------------
# TrueType outlines (glyf fonts: enough of the format for the DejaVu family)
# ---------------------------------------------------------------------------


class TrueTypeFont:
    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        d = self.data
        count = struct.unpack_from('>H', d, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from('>4sIII', d, 12 + 16 * i)
            self.tables[tag.decode('latin-1')] = (offset, length)
        head = self.tables['head'][0]
        self.units_per_em = struct.unpack_from('>H', d, head + 18)[0]
        self.long_loca = struct.unpack_from('>h', d, head + 50)[0] == 1
        hhea = self.tables['hhea'][0]
        self.ascent, self.descent = struct.unpack_from('>hh', d, hhea + 4)
        self.hmetric_count = struct.unpack_from('>H', d, hhea + 34)[0]
        self.cap_height = int(self.units_per_em * 0.73)
        if 'OS/2' in self.tables:
            os2 = self.tables['OS/2'][0]
            if struct.unpack_from('>H', d, os2)[0] >= 2:
                self.cap_height = struct.unpack_from('>h', d, os2 + 88)[0]
        self.cmap = self._read_cmap()
        self._outlines = {}

    def _read_cmap(self):
        d = self.data
        base = self.tables['cmap'][0]
        count = struct.unpack_from('>H', d, base + 2)[0]
        chosen = None
        for i in range(count):
            platform, encoding, offset = struct.unpack_from('>HHI', d, base + 4 + 8 * i)
            if struct.unpack_from('>H', d, base + offset)[0] == 4 and (platform, encoding) in ((3, 1), (0, 3), (0, 4)):
                chosen = base + offset
                break
        if chosen is None:
            raise ValueError('no Unicode BMP character map')
        seg2 = struct.unpack_from('>H', d, chosen + 6)[0]
        segs = seg2 // 2
        ends = struct.unpack_from('>%dH' % segs, d, chosen + 14)
        starts = struct.unpack_from('>%dH' % segs, d, chosen + 16 + seg2)
        deltas = struct.unpack_from('>%dh' % segs, d, chosen + 16 + 2 * seg2)
        range_base = chosen + 16 + 3 * seg2
        ranges = struct.unpack_from('>%dH' % segs, d, range_base)
        table = {}
        for i in range(segs):
            if starts[i] == 0xFFFF:
                continue
            for c in range(starts[i], min(ends[i], 0x2FFF) + 1):
                if ranges[i] == 0:
                    g = (c + deltas[i]) & 0xFFFF
                else:
                    at = range_base + 2 * i + ranges[i] + 2 * (c - starts[i])
                    g = struct.unpack_from('>H', d, at)[0]
                    if g:
                        g = (g + deltas[i]) & 0xFFFF
                if g:
                    table[c] = g
        return table

    def glyph(self, ch):
        return self.cmap.get(ord(ch), 0)

    def advance(self, gid):
        hmtx = self.tables['hmtx'][0]
        i = min(gid, self.hmetric_count - 1)
        return struct.unpack_from('>H', self.data, hmtx + 4 * i)[0]

    def _loca(self, gid):
        loca = self.tables['loca'][0]
        if self.long_loca:
            return struct.unpack_from('>I', self.data, loca + 4 * gid)[0]
        return struct.unpack_from('>H', self.data, loca + 2 * gid)[0] * 2

    def outline(self, gid):
        """Contours of (x, y, on_curve) in font units, composites resolved."""
        if gid not in self._outlines:
            self._outlines[gid] = self._read_outline(gid, 0)
        return self._outlines[gid]

    def _read_outline(self, gid, depth):
        d = self.data
        start, end = self._loca(gid), self._loca(gid + 1)
        if start == end or depth > 8:
            return []
        g = self.tables['glyf'][0] + start
        contours_count = struct.unpack_from('>h', d, g)[0]
        if contours_count >= 0:
            ends = struct.unpack_from('>%dH' % contours_count, d, g + 10)
            instructions = struct.unpack_from('>H', d, g + 10 + 2 * contours_count)[0]
            p = g + 12 + 2 * contours_count + instructions
            points = ends[-1] + 1 if contours_count else 0
            flags = []
            while len(flags) < points:
                f = d[p]
                p += 1
                flags.append(f)
                if f & 8:
                    flags.extend([f] * d[p])
                    p += 1
            xs, ys = [], []
            for short_bit, same_bit, out in ((2, 16, xs), (4, 32, ys)):
                v = 0
                for f in flags:
                    if f & short_bit:
                        v += d[p] if f & same_bit else -d[p]
                        p += 1
                    elif not f & same_bit:
                        v += struct.unpack_from('>h', d, p)[0]
                        p += 2
                    out.append(v)
            contours, first = [], 0
            for e in ends:
                contours.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(first, e + 1)])
                first = e + 1
            return contours
        contours = []
        p = g + 10
        while True:
            flags, sub = struct.unpack_from('>HH', d, p)
            p += 4
            if flags & 1:
                a1, a2 = struct.unpack_from('>hh', d, p)
                p += 4
            else:
                a1, a2 = struct.unpack_from('>bb', d, p)
                p += 2
            a, b, c, e = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                a = e = struct.unpack_from('>h', d, p)[0] / 16384.0
                p += 2
            elif flags & 0x40:
                a, e = (v / 16384.0 for v in struct.unpack_from('>hh', d, p))
                p += 4
            elif flags & 0x80:
                a, b, c, e = (v / 16384.0 for v in struct.unpack_from('>hhhh', d, p))
                p += 8
            dx, dy = (a1, a2) if flags & 2 else (0, 0)
            for contour in self._read_outline(sub, depth + 1):
                contours.append([(a * x + c * y + dx, b * x + e * y + dy, on) for x, y, on in contour])
            if not flags & 0x20:
                break
        return contours


def _flatten(contour, scale, ox, oy, steps=4):
    pts = [(ox + x * scale, oy - y * scale, on) for x, y, on in contour]
    if not pts:
        return []
    if not pts[0][2]:
        if pts[-1][2]:
            pts = [pts[-1]] + pts[:-1]
        else:
            pts = [((pts[0][0] + pts[-1][0]) / 2, (pts[0][1] + pts[-1][1]) / 2, True)] + pts
    out = [(pts[0][0], pts[0][1])]
    cur, ctrl = pts[0], None

    def quad(p0, c, p1):
        for k in range(1, steps + 1):
            t = k / steps
            u = 1 - t
            out.append((u * u * p0[0] + 2 * u * t * c[0] + t * t * p1[0], u * u * p0[1] + 2 * u * t * c[1] + t * t * p1[1]))

    for p in pts[1:] + [pts[0]]:
        if p[2]:
            if ctrl is None:
                out.append((p[0], p[1]))
            else:
                quad(cur, ctrl, p)
                ctrl = None
            cur = p
        elif ctrl is None:
            ctrl = p
        else:
            mid = ((ctrl[0] + p[0]) / 2, (ctrl[1] + p[1]) / 2, True)
            quad(cur, ctrl, mid)
            cur, ctrl = mid, p
    return out


def text_width(font, size, text, spacing=0.0):
    scale = size / font.units_per_em
    return sum(font.advance(font.glyph(ch)) * scale + spacing for ch in text) - (spacing if text else 0)


def text_polygons(font, size, text, x, baseline, spacing=0.0):
    scale = size / font.units_per_em
    polys = []
    pen = x
    for ch in text:
        gid = font.glyph(ch)
        for contour in font.outline(gid):
            poly = _flatten(contour, scale, pen, baseline)
            if len(poly) > 2:
                polys.append(poly)
        pen += font.advance(gid) * scale + spacing
    return polys


# ---------------------------------------------------------------------------
# Rasteriser: non-zero winding, exact horizontal coverage, sampled vertically
# ---------------------------------------------------------------------------


def coverage(polys, bx, by, w, h, ss=5):
    edges = []
    for poly in polys:
        n = len(poly)
        for i in range(n):
            x0, y0 = poly[i]
            x1, y1 = poly[(i + 1) % n]
            if y0 == y1:
                continue
            direction = 1
            if y0 > y1:
                x0, y0, x1, y1 = x1, y1, x0, y0
                direction = -1
            edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), direction))
    rows = h * ss
    buckets = [[] for _ in range(rows)]
    for e in edges:
        first = max(0, math.ceil((e[0] - by) * ss - 0.5))
        last = min(rows - 1, math.ceil((e[1] - by) * ss - 0.5) - 1)
        for k in range(first, last + 1):
            buckets[k].append(e)
    part = [0.0] * (w * h)
    full = [0.0] * ((w + 1) * h)
    weight = 1.0 / ss
    for k in range(rows):
        active = buckets[k]
        if len(active) < 2:
            continue
        y = by + (k + 0.5) / ss
        xs = sorted((e[2] + (y - e[0]) * e[3], e[4]) for e in active)
        row = (k // ss) * w
        frow = (k // ss) * (w + 1)
        wind = 0
        for i in range(len(xs) - 1):
            wind += xs[i][1]
            if wind == 0:
                continue
            xa = max(0.0, xs[i][0] - bx)
            xb = min(float(w), xs[i + 1][0] - bx)
            if xb <= xa:
                continue
            ia, ib = int(xa), int(xb)
            if ia == ib:
                part[row + ia] += (xb - xa) * weight
                continue
            part[row + ia] += (ia + 1 - xa) * weight
            if ib > ia + 1:
                full[frow + ia + 1] += weight
                full[frow + ib] -= weight
            if ib < w:
                part[row + ib] += (xb - ib) * weight
    for yy in range(h):
        run = 0.0
        row, frow = yy * w, yy * (w + 1)
        for xx in range(w):
            run += full[frow + xx]
            if run:
                part[row + xx] += run
    return part


def orient(poly):
    """The polygon turning clockwise on screen (positive area with y down)."""
    area = 0.0
    for i in range(len(poly)):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % len(poly)]
        area += x0 * y1 - x1 * y0
    return poly if area >= 0 else poly[::-1]


def hole(poly):
    return orient(poly)[::-1]


def rounded_rect(x0, y0, x1, y1, r, steps=8):
    r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))
    if r == 0:
        return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for k in range(steps + 1):
            a = math.radians(a0 + 90 * k / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def ellipse(cx, cy, rx, ry, steps=48):
    return [(cx + rx * math.cos(2 * math.pi * k / steps), cy + ry * math.sin(2 * math.pi * k / steps)) for k in range(steps)]


def stroke(points, width, closed=False, caps=True):
    """A polyline as polygons: one quad per segment and round joints."""
    polys = []
    half = width / 2
    seq = points + ([points[0]] if closed else [])
    for (x0, y0), (x1, y1) in zip(seq, seq[1:]):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        nx, ny = -dy / length * half, dx / length * half
        polys.append(orient([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
    joints = seq if caps else seq[1:-1]
    for x, y in joints:
        polys.append(orient(ellipse(x, y, half, half, 16)))
    return polys


def arc_points(cx, cy, r, a0, a1, steps=24):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * k / steps))) for k in range(steps + 1)]


# ---------------------------------------------------------------------------
# Colours and paints
# ---------------------------------------------------------------------------


def mix(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def stops_at(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0)
    return stops[-1][1]


def vertical(y0, y1, stops):
    span = float(y1 - y0) or 1.0
    return lambda x, y: stops_at(stops, (y + 0.5 - y0) / span)


def horizontal(x0, x1, stops):
    span = float(x1 - x0) or 1.0
    return lambda x, y: stops_at(stops, (x + 0.5 - x0) / span)


def radial(cx, cy, r, stops):
    return lambda x, y: stops_at(stops, math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r)


def lighter(c, t):
    return mix(c, (255, 255, 255), t)


def darker(c, t):
    return mix(c, (0, 0, 0), t)


# ---------------------------------------------------------------------------
# Canvas
# ---------------------------------------------------------------------------


class Canvas:
    def __init__(self, w, h, color=(0, 0, 0), alpha=1.0):
        self.w, self.h = w, h
        n = w * h
        self.r = [float(color[0])] * n
        self.g = [float(color[1])] * n
        self.b = [float(color[2])] * n
        self.a = [float(alpha)] * n

    def put(self, i, c, cover):
        if cover <= 0.0:
            return
        if cover >= 1.0:
            self.r[i], self.g[i], self.b[i], self.a[i] = c[0], c[1], c[2], 1.0
            return
        out = cover + self.a[i] * (1.0 - cover)
        k = cover / out
        self.r[i] += (c[0] - self.r[i]) * k
        self.g[i] += (c[1] - self.g[i]) * k
        self.b[i] += (c[2] - self.b[i]) * k
        self.a[i] = out

    def pixel(self, x, y):
        i = y * self.w + x
        return (self.r[i], self.g[i], self.b[i])

    def fill_rect(self, x0, y0, x1, y1, paint, opacity=1.0):
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(x1)), min(self.h, int(y1))
        fn = paint if callable(paint) else None
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(y * self.w + x, fn(x, y) if fn else paint, opacity)

    def fill(self, polys, paint, opacity=1.0, ss=5, gamma=1.0):
        if not polys:
            return
        xs = [p[0] for poly in polys for p in poly]
        ys = [p[1] for poly in polys for p in poly]
        bx, by = max(0, int(math.floor(min(xs)))), max(0, int(math.floor(min(ys))))
        ex, ey = min(self.w, int(math.ceil(max(xs))) + 1), min(self.h, int(math.ceil(max(ys))) + 1)
        if ex <= bx or ey <= by:
            return
        w, h = ex - bx, ey - by
        cov = coverage(polys, bx, by, w, h, ss)
        fn = paint if callable(paint) else None
        for yy in range(h):
            for xx in range(w):
                c = cov[yy * w + xx]
                if c <= 0.0:
                    continue
                if c > 1.0:
                    c = 1.0
                if gamma != 1.0:
                    c = c ** gamma
                x, y = bx + xx, by + yy
                self.put(y * self.w + x, fn(x, y) if fn else paint, c * opacity)

    def text(self, font, size, text, x, baseline, paint, opacity=1.0, spacing=0.0, align='left', snap=True):
        if align != 'left':
            width = text_width(font, size, text, spacing)
            x = x - width / 2 if align == 'center' else x - width
        if snap:
            x, baseline = round(x), round(baseline)
        self.fill(text_polygons(font, size, text, x, baseline, spacing), paint, opacity, ss=6, gamma=0.8)

    def text_centered(self, font, size, text, cx, cy, paint, opacity=1.0, spacing=0.0):
        cap = font.cap_height * size / font.units_per_em
        self.text(font, size, text, cx, cy + cap / 2, paint, opacity, spacing, align='center')

    def crop(self, x, y, w, h):
        out = Canvas(w, h)
        for yy in range(h):
            si, di = (y + yy) * self.w + x, yy * w
            out.r[di:di + w] = self.r[si:si + w]
            out.g[di:di + w] = self.g[si:si + w]
            out.b[di:di + w] = self.b[si:si + w]
            out.a[di:di + w] = self.a[si:si + w]
        return out

    def paste(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                tx, ty = x + xx, y + yy
                if 0 <= tx < self.w and 0 <= ty < self.h:
                    i = yy * other.w + xx
                    self.put(ty * self.w + tx, (other.r[i], other.g[i], other.b[i]), other.a[i])

    def rgb_rows(self):
        """Rows of (r, g, b) bytes, top to bottom, composed over nothing (alpha ignored)."""
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                i = y * self.w + x
                row += bytes((_byte(self.r[i]), _byte(self.g[i]), _byte(self.b[i])))
            yield row


def _byte(v):
    v = int(v + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v


# ---------------------------------------------------------------------------
# File writers
# ---------------------------------------------------------------------------


def bmp_bytes(canvas):
    stride = (canvas.w * 3 + 3) & ~3
    pixels = bytearray()
    rows = list(canvas.rgb_rows())
    for row in reversed(rows):
        line = bytearray()
        for x in range(canvas.w):
            r, g, b = row[3 * x:3 * x + 3]
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        pixels += line
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(header) + len(pixels), 0, 0, 14 + len(header)) + header + bytes(pixels)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _png_filtered(row, prior):
    """The row under each PNG filter (none, sub, up, average, Paeth), with its type byte."""
    n = len(row)
    left = bytes(3) + row[:n - 3]
    up_left = bytes(3) + prior[:n - 3]
    yield b'\0' + bytes(row)
    yield b'\1' + bytes((row[i] - left[i]) & 255 for i in range(n))
    yield b'\2' + bytes((row[i] - prior[i]) & 255 for i in range(n))
    yield b'\3' + bytes((row[i] - ((left[i] + prior[i]) >> 1)) & 255 for i in range(n))
    yield b'\4' + bytes((row[i] - _paeth(left[i], prior[i], up_left[i])) & 255 for i in range(n))


def png_bytes(canvas):
    """The canvas as an 8-bit RGB PNG (alpha ignored, as in bmp_bytes): each row
    takes the filter whose bytes, read as signed, sum smallest, then all of it is
    deflated at the highest level."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    raw = bytearray()
    prior = bytes(canvas.w * 3)
    for row in canvas.rgb_rows():
        raw += min(_png_filtered(row, prior), key=lambda f: sum(b if b < 128 else 256 - b for b in f[1:]))
        prior = row
    header = struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


def _icon_image(canvas):
    w, h = canvas.w, canvas.h
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            i = y * w + x
            colour += bytes((_byte(canvas.b[i]), _byte(canvas.g[i]), _byte(canvas.r[i]), _byte(canvas.a[i] * 255)))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(h)):
        line = bytearray(mask_stride)
        for x in range(w):
            if canvas.a[y * w + x] < 0.5:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(colour) + bytes(mask)


def icon_bytes(canvases, hotspots=None):
    """An .ico (or, with one hotspot per image, a .cur) holding the canvases."""
    kind = 2 if hotspots else 1
    images = [_icon_image(c) for c in canvases]
    out = struct.pack('<HHH', 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for n, (c, data) in enumerate(zip(canvases, images)):
        if hotspots:
            a, b = hotspots[n]
        else:
            a, b = 1, 32
        out += struct.pack('<BBBBHHII', c.w % 256, c.h % 256, 0, 0, a, b, len(data), offset)
        offset += len(data)
    return out + b''.join(images)
