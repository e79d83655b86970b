#!/usr/bin/python3
"""Composes and synthesises the music track (marlow_low.ogg): about five
minutes in D minor at 100 beats a minute, stereo, 44,100 Hz, built to loop.

The piece is written in code: an eight-bar chord plan per section, a melody
made of a motif and its answers that lands on chord tones, a walking bass,
harp arpeggios, a string pad and jungle drums. The section plan starts and
ends on D minor, and the tail of the last bar (release and reverb) is folded
back onto the start, so the loop has neither a click nor a gap.
"""
import os
import sys

import numpy as np

from audio_kit import lowpass, highpass, reverb, level, write_ogg

SR = 44100
BPM = 100
BEAT = 60.0 / BPM
BAR = 4 * BEAT

# chords as (root midi note, intervals)
MIN, MAJ, DOM7, DIM = (0, 3, 7), (0, 4, 7), (0, 4, 7, 10), (0, 3, 6)
D, E, F, G, A, Bb, C, Eb = 50, 52, 53, 55, 57, 58, 60, 51
SECTIONS = {
    "A": [(D, MIN), (Bb, MAJ), (C, MAJ), (A, DOM7), (D, MIN), (Bb, MAJ), (G, MIN), (A, DOM7)],
    "B": [(F, MAJ), (C, MAJ), (D, MIN), (Bb, MAJ), (G, MIN), (D, MIN), (E, DIM), (A, DOM7)],
    "C": [(D, MIN), (Eb, MAJ), (D, MIN), (Eb, MAJ), (G, MIN), (A, DOM7), (Bb, MAJ), (A, DOM7)],
    "I": [(D, MIN), (D, MIN), (Bb, MAJ), (A, DOM7), (D, MIN), (D, MIN), (Bb, MAJ), (A, DOM7)],
}
# intro, theme, answer, theme, the spooky bridge, and round again (15 x 8 bars)
PLAN = ["I", "A", "A", "B", "A", "C", "C", "B", "A", "I", "A", "B", "C", "B", "A"]
SCALE = [0, 2, 3, 5, 7, 9, 10]  # D dorian-minor, the B natural gives it its edge


def hz(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def scale_notes(lo, hi):
    return [m for m in range(lo, hi + 1) if (m - 2) % 12 in SCALE]


class Mix:
    def __init__(self, seconds):
        self.n = int(seconds * SR)
        self.tracks = {}

    def add(self, track, start, sig, pan=0.0):
        buf = self.tracks.setdefault(track, np.zeros((self.n, 2)))
        s = int(start * SR)
        e = min(self.n, s + len(sig))
        if e <= s:
            return
        l, r = np.sqrt(0.5 * (1 - pan)), np.sqrt(0.5 * (1 + pan))
        buf[s:e, 0] += sig[:e - s] * l
        buf[s:e, 1] += sig[:e - s] * r


def env(n, a, r, sustain=1.0, d=0.0):
    e = np.full(n, sustain)
    ia, ir = min(n, int(a * SR)), min(n, int(r * SR))
    e[:ia] = np.linspace(0, 1, ia) if ia else e[:ia]
    if d:
        idd = min(n - ia, int(d * SR))
        e[ia:ia + idd] = np.linspace(1, sustain, idd)
    if ir:
        e[n - ir:] *= np.linspace(1, 0, ir)
    return e


def flute(f, dur, rng, vel=1.0):
    n = int((dur + 0.25) * SR)
    t = np.arange(n) / SR
    vib = 1 + 0.006 * np.sin(2 * np.pi * 5.2 * t) * np.clip(t / 0.3, 0, 1)
    ph = 2 * np.pi * np.cumsum(f * vib) / SR
    x = np.sin(ph) + 0.25 * np.sin(2 * ph) + 0.1 * np.sin(3 * ph)
    x += 0.04 * highpass(rng.normal(0, 1, n), 2000, SR, 1)  # breath
    return vel * x * env(n, 0.05, 0.25, 0.85, 0.1)


def pluck(f, dur, vel=1.0, bright=1.0):
    """A harp or kalimba string: bright attack, quick decay of the upper partials."""
    n = int((dur + 0.8) * SR)
    t = np.arange(n) / SR
    x = sum((1.0 / k ** 1.3) * np.sin(2 * np.pi * f * k * t) * np.exp(-t * (2.0 + 3.0 * k * bright))
            for k in range(1, 7))
    return vel * x * np.minimum(1, t / 0.003)


def bass(f, dur, vel=1.0):
    n = int((dur + 0.15) * SR)
    t = np.arange(n) / SR
    x = np.sin(2 * np.pi * f * t) + 0.35 * np.sin(4 * np.pi * f * t) + 0.12 * np.sin(6 * np.pi * f * t)
    return vel * x * np.exp(-t * 1.8) * env(n, 0.008, 0.12)


def pad(freqs, dur, rng):
    n = int((dur + 0.6) * SR)
    t = np.arange(n) / SR
    x = np.zeros(n)
    for f in freqs:
        for det in (-0.004, 0.0, 0.005):
            ph = 2 * np.pi * f * (1 + det) * t + rng.random() * 6.28
            # a soft sawtooth: a few harmonics falling off fast
            x += sum(np.sin(k * ph) / k ** 1.6 for k in range(1, 6))
    x = lowpass(x, 1800, SR, 2)
    return x * env(n, 0.5, 0.6) / (len(freqs) * 3)


def drum(kind, rng, vel=1.0):
    if kind == "boom":
        n = int(0.9 * SR)
        t = np.arange(n) / SR
        return vel * np.sin(2 * np.pi * (55 + 60 * np.exp(-t * 25)) * t) * np.exp(-t * 4.5)
    if kind == "tom":
        n = int(0.45 * SR)
        t = np.arange(n) / SR
        f = 130 + 90 * np.exp(-t * 30)
        body = np.sin(2 * np.pi * np.cumsum(f) / SR) * np.exp(-t * 9)
        skin = lowpass(rng.normal(0, 1, n), 1500, SR, 1) * np.exp(-t * 40) * 0.3
        return vel * (body + skin)
    if kind == "tom_lo":
        n = int(0.5 * SR)
        t = np.arange(n) / SR
        f = 90 + 60 * np.exp(-t * 25)
        return vel * np.sin(2 * np.pi * np.cumsum(f) / SR) * np.exp(-t * 7)
    n = int(0.09 * SR)  # shaker
    t = np.arange(n) / SR
    return vel * highpass(rng.normal(0, 1, n), 5000, SR, 2) * np.exp(-t * 45) * 0.5


def chord_tones(root, ivs, lo, hi):
    pcs = {(root + i) % 12 for i in ivs}
    return [m for m in range(lo, hi + 1) if m % 12 in pcs]


def nearest(options, target):
    return min(options, key=lambda m: (abs(m - target), m))


MOTIF_RHYTHMS = [
    [1.5, 0.5, 1.0, 1.0],
    [0.5, 0.5, 1.0, 0.5, 0.5, 1.0],
    [1.0, 0.5, 0.5, 2.0],
    [0.75, 0.25, 0.5, 0.5, 2.0],
]


def melody_for_section(chords, rng, register):
    """Two four-bar phrases: a motif, its echo a step away, then an answer that
    closes on the chord root."""
    lo, hi = register
    notes = []  # (start beat, length beats, midi)
    rhythm = MOTIF_RHYTHMS[int(rng.integers(0, len(MOTIF_RHYTHMS)))]
    contour = np.cumsum(rng.integers(-2, 3, len(rhythm)))
    scale = scale_notes(lo, hi)
    centre = (lo + hi) // 2
    for bar, (root, ivs) in enumerate(chords):
        beat0 = bar * 4
        ct = chord_tones(root, ivs, lo, hi)
        if bar in (3, 7):
            # the end of a phrase: a held chord tone (the root at the very end)
            target = nearest(ct, centre - 2) if bar == 3 else nearest([m for m in ct if m % 12 == root % 12], centre)
            notes.append((beat0, 2.5 if bar == 3 else 3.5, target))
            if bar == 3:
                notes.append((beat0 + 3, 0.5, nearest(scale, target + 2)))
                notes.append((beat0 + 3.5, 0.5, nearest(scale, target + 3)))
            continue
        shift = (0, 2, -1, 0, 1, 3, 0)[bar % 7]
        anchor = nearest(ct, centre + shift)
        t = 0.0
        idx = scale.index(nearest(scale, anchor))
        for k, dur in enumerate(rhythm):
            if t >= 4:
                break
            step = int(contour[k]) + (bar % 2) * (1 if k == len(rhythm) - 1 else 0)
            m = scale[max(0, min(len(scale) - 1, idx + step))]
            if t in (0.0, 2.0):
                m = nearest(ct, m)  # strong beats sit on the chord
            notes.append((beat0 + t, min(dur, 4 - t), m))
            t += dur
    return notes


def compose(rng):
    bars = [c for s in PLAN for c in SECTIONS[s]]
    total = len(bars) * BAR
    tail = 4.0
    mix = Mix(total + tail)
    # melody per section
    beat_at = 0
    for si, sec in enumerate(PLAN):
        chords = SECTIONS[sec]
        if sec != "I":
            mel = melody_for_section(chords, np.random.default_rng(1000 + ord(sec) * 7 + (si // 6)), (62, 81))
            inst = "pluck" if sec == "C" else "flute"
            for (b, dur, m) in mel:
                start = (beat_at + b) * BEAT
                if inst == "flute":
                    mix.add("lead", start, flute(hz(m), dur * BEAT * 0.95, rng, 0.9), -0.1)
                else:
                    mix.add("lead", start, pluck(hz(m), dur * BEAT, 0.9, 0.6), -0.1)
                    mix.add("lead", start + BEAT * 0.75, pluck(hz(m), dur * BEAT, 0.25, 0.6), 0.5)  # echo
        beat_at += 32
    for i, (root, ivs) in enumerate(bars):
        t0 = i * BAR
        sec = PLAN[i // 8]
        # string pad holds the chord
        pf = [hz(m) for m in chord_tones(root, ivs, 55, 69)[:4]]
        mix.add("pad", t0, pad(pf, BAR, rng), 0.0)
        # bass: root, fifth and a push into the next bar
        r = root - 12 if root >= 48 else root
        for (b, m, v) in ((0, r, 1.0), (1.5, r, 0.6), (2, r + 7, 0.8), (3.5, r + 12, 0.5)):
            mix.add("bass", t0 + b * BEAT, bass(hz(m), 0.45 * BEAT if b % 1 else 0.9 * BEAT, v), 0.0)
        # harp arpeggio in eighths, up and back down, not in the intro's first bars
        if not (sec == "I" and i % 8 < 2):
            ct = chord_tones(root, ivs, 62, 86)
            seq = ct[:4] + ct[1:4][::-1] + ct[:1]
            for k in range(8):
                mix.add("arp", t0 + k * BEAT / 2, pluck(hz(seq[k % len(seq)]), BEAT / 2, 0.35 if k % 2 else 0.45),
                        0.45 if k % 2 else 0.25)
        # drums: a slow boom on the bar, toms in a jungle pattern, shaker on the off-beats
        mix.add("drums", t0, drum("boom", rng, 0.9), 0.0)
        if sec != "I" or i % 8 >= 4:
            pattern = [(1.0, "tom", 0.5), (1.75, "tom", 0.35), (2.5, "tom_lo", 0.6), (3.0, "tom", 0.4),
                       (3.5, "tom", 0.45), (3.75, "tom_lo", 0.4)]
            if sec == "C":
                pattern = [(1.5, "tom_lo", 0.5), (3.0, "tom_lo", 0.6), (3.5, "tom", 0.3)]
            for (b, k, v) in pattern:
                mix.add("drums", t0 + b * BEAT, drum(k, rng, v), -0.35 if k == "tom" else 0.3)
            for k in range(8):
                mix.add("shaker", t0 + (k + 0.5) * BEAT / 2, drum("shaker", rng, 0.3 + 0.15 * (k % 2)), 0.6)
    gains = {"lead": 0.55, "pad": 0.45, "bass": 0.55, "arp": 0.22, "drums": 0.5, "shaker": 0.2}
    out = np.zeros((mix.n, 2))
    for name, buf in mix.tracks.items():
        out += gains[name] * buf
    # one shared hall; left and right use different rooms for width
    out = np.stack([reverb(out[:, 0], SR, 0.9, 0.4, 0.3, seed=1), reverb(out[:, 1], SR, 0.9, 0.4, 0.3, seed=2)],
                   axis=1)
    # fold the tail past the loop point back onto the start
    n = int(total * SR)
    looped = out[:n].copy()
    looped[:mix.n - n] += out[n:]
    return looped


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    rng = np.random.default_rng(2024)
    x = compose(rng)
    x = level(x, -3.0, -20.0)
    write_ogg(os.path.join(out, "marlow_low.ogg"), x, SR, quality=2, serial=7)


if __name__ == "__main__":
    main()
