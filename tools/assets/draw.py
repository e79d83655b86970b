"""Small drawing kit shared by the picture generators.

Shapes are drawn on a supersampled RGBA canvas in final-pixel coordinates and
box-filtered down, which gives clean anti-aliased edges at sprite size.
"""
import math
from contextlib import contextmanager

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

SS = 8  # supersampling factor


def rgba(c, a=255):
    return tuple(c[:3]) + ((c[3],) if len(c) > 3 else (a,))


def shade(c, f):
    """Scales a colour toward black (f < 1) or white (f > 1)."""
    if f <= 1:
        return tuple(int(v * f) for v in c[:3]) + tuple(c[3:])
    return tuple(int(v + (255 - v) * (f - 1)) for v in c[:3]) + tuple(c[3:])


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Canvas:
    """A supersampled drawing surface of w x h final pixels."""

    def __init__(self, w, h, ss=SS, bg=(0, 0, 0, 0)):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), bg)
        self.d = ImageDraw.Draw(self.img)

    def _p(self, x, y):
        return (x * self.ss, y * self.ss)

    def ellipse(self, cx, cy, rx, ry, fill, outline=None, ow=1.0):
        s = self.ss
        if outline is not None:
            self.d.ellipse([(cx - rx - ow) * s, (cy - ry - ow) * s,
                            (cx + rx + ow) * s, (cy + ry + ow) * s], fill=rgba(outline))
        self.d.ellipse([(cx - rx) * s, (cy - ry) * s, (cx + rx) * s, (cy + ry) * s], fill=rgba(fill))

    def rot_ellipse(self, cx, cy, rx, ry, ang, fill, outline=None, ow=1.0, n=36):
        """An ellipse turned by ang degrees (drawn as a polygon)."""
        def pts(ex, ey):
            a = math.radians(ang)
            out = []
            for i in range(n):
                t = 2 * math.pi * i / n
                x, y = ex * math.cos(t), ey * math.sin(t)
                out.append((cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a)))
            return out
        if outline is not None:
            self.polygon(pts(rx + ow, ry + ow), outline)
        self.polygon(pts(rx, ry), fill)

    def polygon(self, pts, fill, outline=None, ow=1.0):
        if outline is not None:
            self.d.line([self._p(*p) for p in pts + [pts[0]]], fill=rgba(outline),
                        width=max(1, int(ow * 2 * self.ss)), joint="curve")
        self.d.polygon([self._p(*p) for p in pts], fill=rgba(fill))

    def line(self, pts, width, fill, round_caps=True):
        s = self.ss
        self.d.line([self._p(*p) for p in pts], fill=rgba(fill), width=max(1, int(width * s)), joint="curve")
        if round_caps:
            r = width / 2
            for (x, y) in (pts[0], pts[-1]):
                self.d.ellipse([(x - r) * s, (y - r) * s, (x + r) * s, (y + r) * s], fill=rgba(fill))

    def tapered(self, pts, w0, w1, fill):
        """A polyline whose width runs from w0 to w1 (whips, tails)."""
        n = len(pts)
        for i in range(n - 1):
            w = w0 + (w1 - w0) * i / max(1, n - 2)
            self.line([pts[i], pts[i + 1]], w, fill)

    def rect(self, x0, y0, x1, y1, fill):
        s = self.ss
        self.d.rectangle([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], fill=rgba(fill))

    @contextmanager
    def layer(self):
        """Draws on a blank layer of its own that is then alpha-composited over
        the canvas. Shapes drawn straight onto the canvas replace the pixels under
        them, so a see-through glow or shadow painted there would punch a
        see-through hole into the paint instead of tinting it."""
        under = self.img
        self.img = Image.new("RGBA", under.size, (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)
        try:
            yield self
        finally:
            under.alpha_composite(self.img)
            self.img, self.d = under, ImageDraw.Draw(under)

    def result(self):
        return self.img.resize((self.w, self.h), Image.BOX)


def outlined(img, colour=(20, 14, 10), alpha_cut=40):
    """Puts a one-pixel dark silhouette outline behind a sprite picture."""
    a = np.asarray(img)[..., 3]
    mask = Image.fromarray(((a > alpha_cut) * 255).astype(np.uint8))
    grown = np.asarray(mask.filter(ImageFilter.MaxFilter(3))).astype(np.float32) / 255.0
    soft = np.maximum(grown, np.asarray(img)[..., 3] / 255.0)
    base = np.zeros(a.shape + (4,), np.uint8)
    base[..., :3] = colour
    base[..., 3] = (soft * 235).astype(np.uint8)
    under = Image.fromarray(base, "RGBA")
    under.alpha_composite(img)
    return under


def bezier(p0, p1, p2, n=24, p3=None):
    """Points of a quadratic (or cubic, with p3) Bezier curve."""
    out = []
    for i in range(n + 1):
        t = i / n
        if p3 is None:
            x = (1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0]
            y = (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]
        else:
            x = ((1 - t) ** 3 * p0[0] + 3 * (1 - t) ** 2 * t * p1[0] + 3 * (1 - t) * t * t * p2[0]
                 + t ** 3 * p3[0])
            y = ((1 - t) ** 3 * p0[1] + 3 * (1 - t) ** 2 * t * p1[1] + 3 * (1 - t) * t * t * p2[1]
                 + t ** 3 * p3[1])
        out.append((x, y))
    return out


def value_noise(w, h, cell, rng, octaves=4):
    """Smooth fractal noise in [0, 1], w x h, first octave `cell` pixels wide."""
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        gw, gh = w // cell + 2, h // cell + 2
        grid = rng.random((gh, gw)).astype(np.float32)
        img = Image.fromarray((grid * 255).astype(np.uint8)).resize((gw * cell, gh * cell), Image.BICUBIC)
        total += amp * (np.asarray(img, np.float32)[:h, :w] / 255.0)
        norm += amp
        amp *= 0.5
        cell = max(1, cell // 2)
    return total / norm


def save_png(img, path):
    img.convert("RGBA").save(path, optimize=True)
