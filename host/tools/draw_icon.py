#!/usr/bin/env python3
"""Draws Norva's stopwatch and writes every icon file made from it.

Outputs (paths relative to host/):
  menu-bar-icon.png           64 x 64 black on transparent, embedded in the executable
  icons/32x32.png, 128x128.png, 128x128@2x.png, icon.icns, icon.ico
                              the application icon: the stopwatch in white on a green tile
  icons/norva-symbolic.svg    the tray drawing as filled shapes only, so desktops can recolour it

Run from anywhere: python3 host/tools/draw_icon.py. Standard library only.

The drawing lives in a 64-unit design square. Each shape is a signed distance
field (negative inside); a pixel's alpha is its coverage estimated from the
distance at its centre, which gives soft edges at any size.
"""

from __future__ import annotations

import math
import struct
import sys
import zlib
from pathlib import Path

HOST = Path(__file__).resolve().parent.parent

# Design, in units of the 64-pixel tray icon.
CENTRE = (32.0, 35.0)
RING_RADIUS = 24.0  # middle of the ring's stroke
RING_HALF_WIDTH = 3.25
CROWN = (28.0, 1.5, 36.0, 9.0)  # left, top, right, bottom: 8 units wide
CROWN_CORNER = 1.5
TICK = [(20.0, 35.0), (28.5, 43.5), (53.5, 12.5)]  # short stroke down, long stroke up-right
TICK_HALF_WIDTH = 3.25
GAP_CLEARANCE = 3.0  # free space kept between the tick and the cut ends of the ring


def _segment_distance(px: float, py: float, a: tuple, b: tuple) -> float:
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def _tick_axis_distance(px: float, py: float) -> float:
    return min(_segment_distance(px, py, TICK[i], TICK[i + 1]) for i in range(len(TICK) - 1))


def _rounded_box(px: float, py: float, box: tuple, r: float) -> float:
    left, top, right, bottom = box
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - r, (bottom - top) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def stopwatch_distance(px: float, py: float) -> float:
    """Signed distance (design units) from the point to the stopwatch's outline."""
    axis = _tick_axis_distance(px, py)
    ring = abs(math.hypot(px - CENTRE[0], py - CENTRE[1]) - RING_RADIUS) - RING_HALF_WIDTH
    gap = TICK_HALF_WIDTH + GAP_CLEARANCE - axis  # inside the gap when positive
    ring = max(ring, gap)
    crown = _rounded_box(px, py, CROWN, CROWN_CORNER)
    tick = axis - TICK_HALF_WIDTH
    return min(ring, crown, tick)


def render_alpha(size: int, inset: float = 0.0) -> list[list[float]]:
    """Coverage of the stopwatch in a size x size raster; `inset` shrinks the
    drawing by that fraction of the square on every side."""
    scale = 64.0 / (size * (1 - 2 * inset))
    offset = size * inset
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            x = (i + 0.5 - offset) * scale
            y = (j + 0.5 - offset) * scale
            d = stopwatch_distance(x, y) / scale  # in pixels of this raster
            row.append(max(0.0, min(1.0, 0.5 - d)))
        rows.append(row)
    return rows


def tray_pixels(size: int) -> bytes:
    out = bytearray()
    for row in render_alpha(size):
        for a in row:
            out += bytes((0, 0, 0, round(a * 255)))
    return bytes(out)


TILE = (5, 150, 105)  # emerald, the colour of a running timer in the page
WHITE = (255, 255, 255)


def app_pixels(size: int) -> bytes:
    """White stopwatch on a rounded green tile."""
    alpha = render_alpha(size, inset=0.18)
    corner = size * 0.22
    margin = size * 0.04
    out = bytearray()
    for j in range(size):
        for i in range(size):
            d = _rounded_box(i + 0.5, j + 0.5, (margin, margin, size - margin, size - margin), corner)
            tile = max(0.0, min(1.0, 0.5 - d))
            a = alpha[j][i]
            rgb = [round(WHITE[k] * a + TILE[k] * (1 - a)) for k in range(3)]
            out += bytes((*rgb, round(tile * 255)))
    return bytes(out)


def _chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _exif_dimensions(width: int, height: int) -> bytes:
    """A 56-byte big-endian TIFF block whose Exif directory gives the pixel size."""
    tiff = b"MM\x00\x2a" + struct.pack(">I", 8)
    # IFD0: one entry, the Exif sub-directory pointer (tag 0x8769) -> offset 26.
    tiff += struct.pack(">H", 1) + struct.pack(">HHII", 0x8769, 4, 1, 26) + struct.pack(">I", 0)
    # Exif IFD: PixelXDimension (0xA002) and PixelYDimension (0xA003) as LONG.
    tiff += struct.pack(">H", 2)
    tiff += struct.pack(">HHII", 0xA002, 4, 1, width)
    tiff += struct.pack(">HHII", 0xA003, 4, 1, height)
    tiff += struct.pack(">I", 0)
    assert len(tiff) == 56
    return tiff


def encode_png(width: int, height: int, rgba: bytes, with_metadata: bool = False) -> bytes:
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)  # filter: none
        raw += rgba[y * stride : (y + 1) * stride]
    png = b"\x89PNG\r\n\x1a\n"
    png += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    if with_metadata:
        png += _chunk(b"sRGB", b"\x00")
        png += _chunk(b"eXIf", _exif_dimensions(width, height))
    png += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += _chunk(b"IEND", b"")
    return png


def encode_icns(pngs: dict[int, bytes]) -> bytes:
    # PNG-carrying element types by pixel size.
    types = {32: b"ic11", 64: b"ic12", 128: b"ic07", 256: b"ic08", 512: b"ic09", 1024: b"ic10"}
    body = b"".join(types[s] + struct.pack(">I", len(p) + 8) + p for s, p in sorted(pngs.items()))
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def encode_ico(pngs: dict[int, bytes]) -> bytes:
    sizes = sorted(pngs)
    header = struct.pack("<HHH", 0, 1, len(sizes))
    offset = len(header) + 16 * len(sizes)
    entries, images = b"", b""
    for s in sizes:
        data = pngs[s]
        dim = 0 if s >= 256 else s
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(images))
        images += data
    return header + entries + images


# Symbolic SVG: fill only (desktops recolour fills, not strokes).
def _f(v: float) -> str:
    return f"{v:.3f}".rstrip("0").rstrip(".")


def _capsule(a: tuple, b: tuple, r: float) -> str:
    (ax, ay), (bx, by) = a, b
    length = math.hypot(bx - ax, by - ay)
    angle = math.degrees(math.atan2(by - ay, bx - ax))
    return (
        f'<rect x="{_f(ax - r)}" y="{_f(ay - r)}" width="{_f(length + 2 * r)}" height="{_f(2 * r)}" '
        f'rx="{_f(r)}" transform="rotate({_f(angle)} {_f(ax)} {_f(ay)})"/>'
    )


def _ring_path() -> str:
    """The ring as one filled outline, cut open where the long stroke leaves it."""
    cx, cy = CENTRE
    (ax, ay), (bx, by) = TICK[1], TICK[2]
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length  # along the long stroke
    nx, ny = -uy, ux  # its normal
    half_gap = TICK_HALF_WIDTH + GAP_CLEARANCE

    def cut(radius: float, side: float) -> tuple[float, float]:
        # Point on the circle where the line parallel to the stroke, `side` * half_gap away, crosses it
        # (the crossing farther along the stroke).
        px, py = ax + nx * half_gap * side - cx, ay + ny * half_gap * side - cy
        b = px * ux + py * uy
        c = px * px + py * py - radius * radius
        t = -b + math.sqrt(b * b - c)
        return cx + px + ux * t, cy + py + uy * t

    outer = RING_RADIUS + RING_HALF_WIDTH
    inner = RING_RADIUS - RING_HALF_WIDTH
    o1, o2 = cut(outer, 1), cut(outer, -1)
    i1, i2 = cut(inner, 1), cut(inner, -1)
    # Go the long way round from one cut edge to the other on the outer circle, back on the inner.
    return (
        f'<path d="M{_f(o1[0])} {_f(o1[1])}'
        f"A{_f(outer)} {_f(outer)} 0 1 1 {_f(o2[0])} {_f(o2[1])}"
        f"L{_f(i2[0])} {_f(i2[1])}"
        f"A{_f(inner)} {_f(inner)} 0 1 0 {_f(i1[0])} {_f(i1[1])}"
        f'Z"/>'
    )


def symbolic_svg() -> str:
    left, top, right, bottom = CROWN
    shapes = [
        _ring_path(),
        f'<rect x="{_f(left)}" y="{_f(top)}" width="{_f(right - left)}" height="{_f(bottom - top)}" '
        f'rx="{_f(CROWN_CORNER)}"/>',
        _capsule(TICK[0], TICK[1], TICK_HALF_WIDTH),
        _capsule(TICK[1], TICK[2], TICK_HALF_WIDTH),
    ]
    body = "\n  ".join(shapes)
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 64 64">\n'
        # GTK recolours the fill of rect and path; KDE recolours through this style class.
        '  <style id="current-color-scheme">.ColorScheme-Text { color: #2e3436; }</style>\n'
        f'  <g class="ColorScheme-Text" fill="currentColor">\n  {body}\n  </g>\n</svg>\n'
    )


def main() -> int:
    tray = encode_png(64, 64, tray_pixels(64), with_metadata=True)
    (HOST / "menu-bar-icon.png").write_bytes(tray)

    icons = HOST / "icons"
    icons.mkdir(exist_ok=True)
    app = {s: encode_png(s, s, app_pixels(s)) for s in (16, 24, 32, 48, 64, 128, 256, 512)}
    (icons / "32x32.png").write_bytes(app[32])
    (icons / "128x128.png").write_bytes(app[128])
    (icons / "128x128@2x.png").write_bytes(app[256])
    (icons / "icon.icns").write_bytes(encode_icns({s: app[s] for s in (32, 64, 128, 256, 512)}))
    (icons / "icon.ico").write_bytes(encode_ico({s: app[s] for s in (16, 24, 32, 48, 64, 256)}))
    (icons / "norva-symbolic.svg").write_text(symbolic_svg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
