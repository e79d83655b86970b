#!/usr/bin/python3
"""Measures the sound effects as the game hears them: each file is converted
to the mixer's format (22,050 Hz, stereo, 16 bit) with sox, then sox's stats
give the length, the peak and RMS Pk (the loudest 50 ms window), and an FFT
gives the share of the energy below 500 Hz and the spectral centroid.

sox's RMS Pk only starts looking about 0.25 s into a file, so a sound whose
loudest moment comes earlier (a bite, a crack) reads low there; the column
"50 ms max" is the loudest plain 50 ms window, wherever it lies.

    tools/assets/measure_sfx.py [assets directory] [--markdown]
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 22050
SPLIT_HZ = 500.0


def to_mixer_format(path, tmp):
    out = os.path.join(tmp, os.path.basename(path) + ".wav")
    subprocess.run(["sox", path, "-r", str(RATE), "-c", "2", "-b", "16", out], check=True)
    return out


def sox_stats(wav):
    err = subprocess.run(["sox", wav, "-n", "stats"], capture_output=True, text=True, check=True).stderr
    stats = {}
    for line in err.splitlines():
        m = re.match(r"^(.+?)\s{2,}(\S+)", line)
        if m:
            stats[m.group(1).strip()] = m.group(2)
    return stats


def read_stereo(wav):
    with wave.open(wav, "rb") as w:
        frames = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64)
    return frames.reshape(-1, 2) / 32768.0


def loudest_window_db(wav, window=0.05):
    x = read_stereo(wav)
    n = int(window * RATE)
    best = max(float(np.max(np.convolve(x[:, c] ** 2, np.ones(n) / n, mode="valid"))) for c in range(2))
    return 10 * np.log10(best + 1e-20)


def spectrum_figures(wav):
    mono = read_stereo(wav).mean(axis=1)
    power = np.abs(np.fft.rfft(mono)) ** 2
    freqs = np.fft.rfftfreq(len(mono), 1.0 / RATE)
    total = power.sum() + 1e-30
    low = power[freqs < SPLIT_HZ].sum() / total
    centroid = (freqs * power).sum() / total
    return low, centroid


def measure(path, tmp):
    wav = to_mixer_format(path, tmp)
    st = sox_stats(wav)
    low, centroid = spectrum_figures(wav)
    return dict(name=os.path.basename(path), length=float(st["Length s"]), peak=float(st["Pk lev dB"]),
                rms_pk=float(st["RMS Pk dB"]), rms=float(st["RMS lev dB"]), win=loudest_window_db(wav), low=100 * low,
                centroid=centroid)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    markdown = "--markdown" in sys.argv
    assets = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
    files = sorted(p for p in glob.glob(os.path.join(assets, "*.ogg")) if not p.endswith("marlow_low.ogg"))
    with tempfile.TemporaryDirectory() as tmp:
        rows = [measure(p, tmp) for p in files]
    head = ("effect", "length s", "peak dB", "RMS Pk dB", "50 ms max dB", "RMS dB", "< 500 Hz %", "centroid Hz")
    if markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for r in rows:
            print("| %s | %.3f | %.1f | %.1f | %.1f | %.1f | %.0f | %.0f |" % (
                r["name"], r["length"], r["peak"], r["rms_pk"], r["win"], r["rms"], r["low"], r["centroid"]))
    else:
        print("%-20s %9s %8s %10s %13s %7s %11s %12s" % head)
        for r in rows:
            print("%-20s %9.3f %8.1f %10.1f %13.1f %7.1f %11.0f %12.0f" % (
                r["name"], r["length"], r["peak"], r["rms_pk"], r["win"], r["rms"], r["low"], r["centroid"]))


if __name__ == "__main__":
    main()
