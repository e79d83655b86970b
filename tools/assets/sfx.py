#!/usr/bin/python3
"""Synthesises the sound effects: zombie groans for a new wave, five whip
cracks, three wake-up calls, a bite, the special attack and a death scream for
each adventurer. Each is built from oscillators, noise and filters with a
fixed seed, levelled, and encoded as Ogg Vorbis. The set mixes 22,050, 44,100
and 48,000 Hz, mono and stereo.
"""
import os
import sys

import numpy as np

from audio_kit import (t_axis, saw_additive, formants, bandpass, lowpass, highpass, env_adsr,
                       reverb, level, fade, write_ogg)

# Effects sit a little above the music (which plays near -21 dBFS RMS).
LOUD = -15.0


def stereo(x, pan=0.0, delay=0, sr=44100):
    """Places a mono sound left (-1) to right (+1), the far side a touch later."""
    l = x * np.sqrt(0.5 * (1 - pan))
    r = x * np.sqrt(0.5 * (1 + pan))
    if delay:
        if pan > 0:
            l = np.concatenate([np.zeros(delay), l[:-delay]])
        else:
            r = np.concatenate([np.zeros(delay), r[:-delay]])
    return np.stack([l, r], axis=1)


def voice(rng, sr, dur, f0_curve, vowels, rough=0.3, breath=0.15, vib=(5.0, 0.01), tilt=1.2,
          bws=(80, 100, 140), gains=(1.0, 0.6, 0.3)):
    """A throat: a pulse source with jitter through moving formants."""
    n = int(dur * sr)
    t = np.arange(n) / sr
    f0 = np.interp(t, np.linspace(0, dur, len(f0_curve)), f0_curve)
    jitter = lowpass(rng.normal(0, 1, n), 30, sr, 1)
    jitter /= np.max(np.abs(jitter)) + 1e-9
    f0 = f0 * (1 + rough * 0.12 * jitter + vib[1] * np.sin(2 * np.pi * vib[0] * t))
    src = saw_additive(f0, sr, 80, tilt)
    # roughness: the pulse amplitude flutters like a torn throat
    src *= 1 + rough * lowpass(rng.normal(0, 1, n), 60, sr, 1) * 3
    src += breath * highpass(rng.normal(0, 1, n), 800, sr, 1)
    out = np.zeros(n)
    seg = n // max(1, len(vowels) - 1)
    # cross-fade between vowel shapes
    for i, v in enumerate(vowels):
        w = np.clip(1 - np.abs(np.arange(n) - i * seg) / seg, 0, 1) if len(vowels) > 1 else np.ones(n)
        out += w * formants(src, sr, v, bws, gains)
    return out


def groan(rng, sr, base, dur, vowels, rough):
    curve = base * np.array([0.9, 1.05, 1.0, 0.92, 0.8, 0.7])
    x = voice(rng, sr, dur, curve, vowels, rough=rough, breath=0.25, vib=(3.0, 0.03), tilt=1.4)
    x *= env_adsr(len(x), sr, 0.25, 0.3, 0.8, 0.6)
    return x


def zombie_wave(rng, idx):
    LOUD_GROAN = LOUD - 2
    UH, OH, AH, OO = (520, 900, 2400), (450, 800, 2500), (700, 1150, 2600), (350, 700, 2300)
    if idx == 0:
        sr = 22050
        x = groan(rng, sr, 85, 2.2, [UH, AH, OH], 0.5)
        x = reverb(x, sr, 0.9, 0.5, 0.3)
        return level(fade(x, sr), -2, LOUD_GROAN), sr
    if idx == 1:
        sr = 44100
        a = groan(rng, sr, 95, 2.4, [OH, AH, UH], 0.45)
        b = groan(rng, sr, 72, 2.4, [UH, OO, UH], 0.6)
        b = np.concatenate([np.zeros(int(0.35 * sr)), b])[:len(a)]
        x = stereo(a, -0.5, 12) + stereo(b, 0.6, 15)
        x = np.stack([reverb(x[:, 0], sr, 0.9, 0.5, 0.3), reverb(x[:, 1], sr, 0.95, 0.5, 0.3)], axis=1)
        return level(fade(x, sr), -2, LOUD_GROAN), sr
    sr = 48000
    parts = []
    for k, (f, v, pan, off) in enumerate(((110, [AH, UH], -0.7, 0.0), (80, [OO, OH, UH], 0.2, 0.25),
                                          (65, [UH, AH], 0.8, 0.5), (100, [OH, OO], -0.2, 0.8))):
        g = groan(rng, sr, f, 2.0, v, 0.55)
        g = np.concatenate([np.zeros(int(off * sr)), g, np.zeros(int((0.8 - off) * sr))])
        parts.append(stereo(g, pan, 10 + 7 * k))
    x = sum(parts)
    x = np.stack([reverb(x[:, 0], sr, 1.0, 0.5, 0.35), reverb(x[:, 1], sr, 1.05, 0.5, 0.35)], axis=1)
    return level(fade(x, sr), -2, LOUD_GROAN), sr


def whip(rng, sr, swish_dur, crack_hi, thud=0.0, tail=0.25, pitch=1.0):
    """The swish of the lash through the air, then the crack when its tip
    breaks the sound barrier; thud > 0 adds the smack of a hit."""
    n_sw = int(swish_dur * sr)
    noise = rng.normal(0, 1, n_sw)
    t = np.linspace(0, 1, n_sw)
    # sweep the band up as the lash speeds up
    out = np.zeros(n_sw)
    steps = 12
    for i in range(steps):
        lo = (400 + 3000 * (i / steps) ** 2) * pitch
        band = bandpass(noise, lo, min(lo * 1.8, sr / 2 * 0.9), sr)
        w = np.clip(1 - np.abs(t - i / steps) * steps, 0, 1)
        out += band * w
    out *= (t ** 2) * 0.5
    n_cr = int(0.12 * sr)
    tc = np.arange(n_cr) / sr
    crack = rng.normal(0, 1, n_cr) * np.exp(-tc / 0.008)
    crack = highpass(crack, 1200, sr, 2) * 1.0 + lowpass(crack, crack_hi, sr, 2) * 0.6
    crack[:int(0.0006 * sr)] += np.linspace(1.5, -1.5, int(0.0006 * sr))
    x = np.concatenate([out, crack, np.zeros(int(tail * sr))])
    if thud > 0:
        nt = int(0.2 * sr)
        tt = np.arange(nt) / sr
        body = (np.sin(2 * np.pi * 95 * tt * (1 - tt)) * np.exp(-tt / 0.05)
                + lowpass(rng.normal(0, 1, nt), 900, sr) * np.exp(-tt / 0.03) * 0.8)
        s = n_sw + int(0.004 * sr)
        x[s:s + nt] += thud * body
    x = reverb(x, sr, 0.6, 0.3, 0.18)
    return fade(x, sr, 0.002, 0.05)


# Every whip crack is levelled to this loudest plain 50 ms RMS (sox's RMS Pk,
# which averages more slowly, reads it near -12 dB). The music's RMS Pk is about
# -15 dB with nearly all its energy below 1 kHz, where the cracks have little,
# so a stroke is heard over it whichever of the five plays.
WHIP_RMS_PK = -8.5

# The five strokes of one whip: (rate, stereo pan, pitch, swish rise, crack
# body decay in seconds, drive, a second crack's delay in seconds or 0). Pitch
# moves the whole crack up or down; the rest is texture.
WHIP_FAMILY = [
    (44100, None, 1.00, 2.5, 0.040, 3.0, 0.0),
    (22050, None, 0.86, 2.0, 0.046, 3.6, 0.0),
    (48000, -0.3, 1.16, 3.0, 0.034, 2.6, 0.021),
    (44100, None, 0.93, 1.6, 0.042, 4.2, 0.0),
    (22050, 0.25, 1.08, 2.8, 0.036, 3.2, 0.014),
]
# The lash swishes this long before it cracks: the crack lands with the
# stroke's cracking frame, seven drawn frames (about 0.23 s) after the release.
WHIP_SWISH = 0.21


def skip_shared_noise(rng):
    """The effects after the whips (wake-ups, bite, special, screams) were made on
    the shared noise stream as it stands after this much noise; drawing it here
    keeps them as they are while the whips use a stream of their own."""
    for sr, sw, th in ((44100, 0.16, 0), (22050, 0.13, 0), (48000, 0.20, 0), (44100, 0.15, 1), (22050, 0.18, 1)):
        rng.normal(0, 1, int(sw * sr))
        rng.normal(0, 1, int(0.12 * sr))
        if th:
            rng.normal(0, 1, int(0.2 * sr))


def rms_pk_db(x, sr, window=0.05):
    """The loudest RMS over a plain 50 ms window, of the louder channel, in dB."""
    chans = x[:, None] if x.ndim == 1 else x
    w = max(1, int(window * sr))
    best = 0.0
    for c in range(chans.shape[1]):
        p = np.convolve(chans[:, c] ** 2, np.ones(w) / w, mode="valid")
        best = max(best, float(np.max(p)))
    return 10 * np.log10(best + 1e-20)


def level_rms_pk(x, sr, rms_pk_db_target, peak_db=-1.0, passes=4):
    """Scales to a loudest-50-ms RMS; a soft limiter keeps the peak below peak_db.
    The limiter takes some loudness off, so a few passes settle on the target."""
    ceiling = 10 ** (peak_db / 20)
    for _ in range(passes):
        x = x * 10 ** ((rms_pk_db_target - rms_pk_db(x, sr)) / 20)
        x = ceiling * np.tanh(x / ceiling)
    return x


def crack(rng, sr, pitch, rise, body_decay, drive, second, swish_dur=WHIP_SWISH):
    """One stroke: the lash hisses up to speed, then the tip cracks. The crack is
    a sharp pressure spike on a burst of noise centred near 2.5 kHz (times
    pitch) with a short woody knock under it, so it carries over the music
    without turning into a thud."""
    n_sw = int(swish_dur * sr)
    t = np.linspace(0, 1, n_sw)
    noise = rng.normal(0, 1, n_sw)
    swish = np.zeros(n_sw)
    steps = 10
    for i in range(steps):
        lo = (600 + 2600 * (i / steps) ** 2) * pitch
        band = bandpass(noise, lo, min(lo * 1.7, sr / 2 * 0.9), sr)
        swish += band * np.clip(1 - np.abs(t - i / steps) * steps, 0, 1)
    swish *= t ** rise * 0.35
    n_cr = int(0.32 * sr)
    tc = np.arange(n_cr) / sr
    env = 0.45 * np.exp(-tc / 0.003) + 0.55 * np.exp(-tc / body_decay)
    hi = min(7500 * pitch, sr / 2 * 0.9)
    burst = bandpass(rng.normal(0, 1, n_cr), 900 * pitch, hi, sr) * env
    burst += bandpass(rng.normal(0, 1, n_cr), 1800 * pitch, min(3600 * pitch, hi), sr) * env * 1.2
    # the knock of the lash snapping straight: a damped tone that gives each crack its pitch
    knock = np.sin(2 * np.pi * 850 * pitch * tc) * np.exp(-tc / 0.014) * 1.0
    thump = lowpass(rng.normal(0, 1, n_cr), 420, sr) * np.exp(-tc / 0.015) * 1.4
    x_cr = burst + knock + thump
    # the shock wave: one smooth swing out and back (a hard edge rings after encoding)
    spike = int(0.0012 * sr)
    x_cr[:spike] += 2.5 * np.sin(2 * np.pi * np.arange(spike) / spike)
    if second:
        s = int(second * sr)
        x_cr[s:] += 0.55 * x_cr[:n_cr - s]
    x = np.concatenate([swish, x_cr])
    # saturate so the crack keeps its edge at a loudness that carries
    x = np.tanh(drive * x / np.max(np.abs(x)))
    x = reverb(x, sr, 0.35, 0.5, 0.15)
    x = lowpass(x, min(9000, 0.4 * sr), sr, 4)
    return fade(x, sr, 0.002, 0.08)


def whips(rng):
    skip_shared_noise(rng)
    own = np.random.default_rng(1616)
    out = []
    for sr, pan, pitch, rise, decay, drive, second in WHIP_FAMILY:
        x = crack(own, sr, pitch, rise, decay, drive, second)
        if pan is not None:
            x = stereo(x, pan, 8)
        out.append((level_rms_pk(x, sr, WHIP_RMS_PK, peak_db=-2.5), sr))
    return out


def bell(sr, f, dur, amp=1.0):
    t = t_axis(dur, sr)
    partials = ((1.0, 1.0, 1.2), (2.0, 0.5, 0.8), (3.01, 0.25, 0.5), (4.2, 0.12, 0.3))
    return amp * sum(a * np.sin(2 * np.pi * f * m * t) * np.exp(-t / d) for m, a, d in partials) * \
        np.minimum(1, t / 0.004)


def wakeup(rng, idx):
    """A rising call of bells and a sharp breath in: back on the feet."""
    sr = (44100, 22050, 48000)[idx]
    notes = [(392.0, 493.9, 587.3, 784.0), (349.2, 440.0, 523.3, 698.5), (440.0, 554.4, 659.3, 880.0)][idx]
    dur = 1.3
    x = np.zeros(int(dur * sr))
    for k, f in enumerate(notes):
        s = int(k * 0.09 * sr)
        b = bell(sr, f, dur - k * 0.09, 0.8 if k < 3 else 1.0)
        x[s:s + len(b)] += b[:len(x) - s]
    # the breath: noise through a rising "hh-uh" shape
    nb = int(0.35 * sr)
    br = highpass(rng.normal(0, 1, nb), 900, sr) * np.sin(np.linspace(0, np.pi, nb)) ** 2 * 0.35
    x[:nb] += br
    x = reverb(x, sr, 0.8, 0.3, 0.3)
    x = fade(x, sr, 0.002, 0.2)
    if idx == 2:
        x = stereo(x, 0.0, int(0.011 * sr))
    return level(x, -2, LOUD - 1), sr


def bite(rng):
    """Teeth closing: a crunch of short noise bursts on a wet low thump."""
    sr = 22050
    n = int(0.5 * sr)
    t = np.arange(n) / sr
    x = np.zeros(n)
    for k, (start, dec) in enumerate(((0.0, 0.012), (0.025, 0.02), (0.06, 0.015), (0.11, 0.03))):
        s = int(start * sr)
        m = n - s
        burst = rng.normal(0, 1, m) * np.exp(-np.arange(m) / sr / dec)
        x[s:] += bandpass(burst, 700 + 500 * k, 4500, sr) * (1.0 - 0.15 * k)
    thump = np.sin(2 * np.pi * (140 - 80 * t) * t) * np.exp(-t / 0.07)
    squelch = bandpass(rng.normal(0, 1, n), 300, 1200, sr) * np.exp(-((t - 0.15) / 0.07) ** 2) * 0.6
    x += 0.9 * thump + squelch
    x = reverb(x, sr, 0.5, 0.5, 0.12)
    return level(fade(x, sr, 0.001, 0.05), -1.5, LOUD), sr


def special(rng):
    """The charged stroke: a rising whoosh, a huge crack and a bolt of force."""
    sr = 44100
    w = whip(rng, sr, 0.35, 8000, 0.0, tail=0.0, pitch=1.2)
    dur = 1.2
    t = t_axis(dur, sr)
    f = 900 * np.exp(-t * 2.2) + 90
    zap = np.sin(2 * np.pi * np.cumsum(f) / sr + 3 * np.sin(2 * np.pi * np.cumsum(f * 1.5) / sr))
    zap *= np.exp(-t / 0.45) * 0.6
    boom = np.sin(2 * np.pi * np.cumsum(60 - 25 * t) / sr) * np.exp(-t / 0.35)
    rumble = lowpass(rng.normal(0, 1, len(t)), 200, sr) * np.exp(-t / 0.5) * 2.0
    tail = zap + boom + rumble
    x = np.concatenate([w, np.zeros(len(t))])
    x[len(w) - int(0.1 * sr):len(w) - int(0.1 * sr) + len(t)] += tail
    l = reverb(x, sr, 1.0, 0.3, 0.3)
    r = reverb(np.concatenate([np.zeros(int(0.013 * sr)), x])[:len(x)], sr, 1.05, 0.3, 0.3)
    st = np.stack([l, r], axis=1)
    return level(fade(st, sr, 0.002, 0.2), -1.5, LOUD + 1), sr


def scream(rng, who):
    """A death cry, pitched and shaped to sit above the zombies' groans (which
    live below 500 Hz): open-throated, with the upper formants strong and the
    chest resonance filtered away. Rex: a hoarse shout on "ah" that cracks
    upward and breaks off in a falling grunt. Osric: a shrill, wavering "ee"
    that slides down into "ay" and trails off."""
    if who == "rex":
        sr = 44100
        curve = [240, 380, 430, 445, 420, 330, 250, 200]
        vowels = [(800, 1250, 2600), (850, 1300, 2700), (780, 1200, 2550), (650, 1050, 2450)]
        x = voice(rng, sr, 1.35, np.array(curve), vowels, rough=0.7, breath=0.35, vib=(5.0, 0.015),
                  tilt=0.8, bws=(110, 140, 220), gains=(1.0, 1.0, 0.7))
        x *= env_adsr(len(x), sr, 0.03, 0.15, 0.8, 0.45)
        x = highpass(x, 380, sr, 2)
        x = reverb(x, sr, 0.7, 0.4, 0.22)
        return level(fade(x, sr), -1.5, LOUD + 1), sr
    sr = 48000
    curve = [560, 760, 820, 800, 760, 700, 600, 520]
    vowels = [(320, 2400, 3100), (350, 2300, 3000), (480, 1900, 2800), (560, 1750, 2700)]
    x = voice(rng, sr, 1.6, np.array(curve), vowels, rough=0.15, breath=0.1, vib=(7.0, 0.045),
              tilt=0.9, bws=(90, 120, 180), gains=(0.8, 1.0, 0.6))
    x *= env_adsr(len(x), sr, 0.06, 0.2, 0.75, 0.7)
    x = highpass(x, 450, sr, 2)
    x = stereo(x, 0.0, int(0.009 * sr))
    x = np.stack([reverb(x[:, 0], sr, 0.85, 0.4, 0.25), reverb(x[:, 1], sr, 0.9, 0.4, 0.25)], axis=1)
    return level(fade(x, sr), -1.5, LOUD + 1), sr


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    rng = np.random.default_rng(1234)
    files = {}
    for i in range(3):
        files["zombie_%d" % (i + 1)] = zombie_wave(rng, i)
    for i, w in enumerate(whips(rng)):
        files["whip_%d" % (i + 1)] = w
    for i in range(3):
        files["wakeup_%d" % (i + 1)] = wakeup(rng, i)
    files["bite"] = bite(rng)
    files["special_whip"] = special(rng)
    files["zelko_scream"] = scream(rng, "rex")
    files["dravik_scream"] = scream(rng, "osric")
    for k, (name, (x, sr)) in enumerate(sorted(files.items())):
        # the saturated cracks overshoot their peak after encoding at the usual quality
        quality = 6 if name.startswith("whip_") else 4
        write_ogg(os.path.join(out, name + ".ogg"), x, sr, quality=quality, serial=100 + k)


if __name__ == "__main__":
    main()
